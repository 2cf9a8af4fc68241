#pragma once

#include <stdexcept>
#include <string>

// What kind of engine failure it was, decided where the engine's error code
// is known, so that callers need not know the engine's codes.
enum class TWebClientErrorKind {
  // No connection came about: unknown host or proxy, connection refused.
  // The request never left.
  Unreachable,
  // The server stopped answering within the time-outs; the request may have
  // arrived.
  TimedOut,
  // The connection failed while the request was sent or before its reply
  // was complete; the request may have arrived.
  BrokeOff,
  // The reply was cut off at TWebClientEngine::kMaxReplyBytes; the server
  // received the request and answered it.
  TooLarge,
  // Anything else (TLS verification, a bad address, out of memory...).
  Other
};

// A failure of the HTTP engine itself: connection refused, time-out, unknown
// host, TLS verification failure, an over-long reply. The message is the
// engine's own description of what went wrong.
class EWebClientError : public std::runtime_error
{
public:
  EWebClientError(TWebClientErrorKind kind, int engineCode, const std::string &message);

  TWebClientErrorKind Kind() const { return fKind; }
  // The engine's error number (a CURLcode), for the technical detail.
  int EngineCode() const { return fEngineCode; }

private:
  TWebClientErrorKind fKind;
  int fEngineCode;
};
