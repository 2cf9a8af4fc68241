#include "reachfailure.h"

#include "webclienterror.h"

#include <curl/curl.h>

TReachFailure ReachFailureOf(const EWebClientError &failure)
{
  switch (failure.EngineCode()) {
  case CURLE_COULDNT_RESOLVE_HOST:
  case CURLE_COULDNT_RESOLVE_PROXY: return TReachFailure::NoSuchHost;
  case CURLE_COULDNT_CONNECT:
    // Refused at once, nearly always because nothing listens on the port.
    // The engine reports a host or network without a route the same way,
    // without the system's reason: nothing answers there either.
    return TReachFailure::NothingListens;
  case CURLE_OPERATION_TIMEDOUT: return TReachFailure::NoAnswer;
  case CURLE_PEER_FAILED_VERIFICATION:
  case CURLE_SSL_CERTPROBLEM:
  case CURLE_SSL_CACERT_BADFILE:
  case CURLE_SSL_ISSUER_ERROR:
  case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
  case CURLE_SSL_INVALIDCERTSTATUS: return TReachFailure::NotTrusted;
  case CURLE_SSL_CONNECT_ERROR: return TReachFailure::NotSecure;
  case CURLE_UNSUPPORTED_PROTOCOL:
  case CURLE_URL_MALFORMAT:
    // Before the request went out: the address; after: the answer.
    return failure.Kind() == TWebClientErrorKind::BadAnswer ? TReachFailure::NotHttp : TReachFailure::BadAddress;
  default: break;
  }
  switch (failure.Kind()) {
  case TWebClientErrorKind::Unreachable:
  case TWebClientErrorKind::TimedOut: return TReachFailure::NoAnswer;
  case TWebClientErrorKind::BadAnswer: return TReachFailure::NotHttp;
  case TWebClientErrorKind::BrokeOff:
  case TWebClientErrorKind::TooLarge:
  case TWebClientErrorKind::Other: break;
  }
  return TReachFailure::Other;
}
