#pragma once

#include <stdexcept>
#include <string>

// What kind of engine failure it was, decided by the engine from what
// happened to the exchange, so that callers need not know the engine's codes.
enum class TWebClientErrorKind {
  // No connection came about: unknown host or proxy, connection refused,
  // no connection within the connect time-out. The request never left.
  Unreachable,
  // The request went out and no answer came in time: nothing within the
  // answer time-out, an answer that stalled below the low-speed limit, or an
  // exchange longer than the whole-exchange limit.
  TimedOut,
  // The connection failed while the request was sent or before its answer
  // was complete.
  BrokeOff,
  // The answer was cut off at TWebClientEngine::kMaxReplyBytes; the server
  // received the request and answered it.
  TooLarge,
  // Something answered, but not with HTTP that can be read: bytes that are
  // not HTTP, a broken Content-Length, an oversize header.
  BadAnswer,
  // Anything else (TLS verification, a bad address, out of memory...).
  Other
};

// A failure of the HTTP engine itself: connection refused, time-out, unknown
// host, TLS verification failure, an answer that is not HTTP, an over-long
// reply. The message is the engine's own description of what went wrong.
//
// RequestMayHaveLeft says whether any part of the request may have reached
// the server. It is decided from the exchange itself (whether a connection
// was made and the request started to go out, whether the body was handed
// to the connection), not from the kind: false means the request certainly
// never left, so the server cannot have acted on it.
class EWebClientError : public std::runtime_error
{
public:
  EWebClientError(TWebClientErrorKind kind, int engineCode, const std::string &message,
                  bool requestMayHaveLeft = false);

  TWebClientErrorKind Kind() const { return fKind; }
  // The engine's error number (a CURLcode), for the technical detail.
  int EngineCode() const { return fEngineCode; }
  bool RequestMayHaveLeft() const { return fRequestMayHaveLeft; }

private:
  TWebClientErrorKind fKind;
  int fEngineCode;
  bool fRequestMayHaveLeft;
};
