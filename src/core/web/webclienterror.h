#pragma once

#include <stdexcept>
#include <string>

// A failure of the HTTP engine itself: connection refused, time-out, unknown
// host, TLS verification failure, an over-long reply. The message is the
// engine's own description of what went wrong.
class EWebClientError : public std::runtime_error
{
public:
  EWebClientError(int EngineCode, const std::string &Message);

  // The engine's error number (a CURLcode).
  int EngineCode() const { return fEngineCode; }

private:
  int fEngineCode;
};
