#pragma once

#include <stdexcept>

// Why the request runner refused to send a request.
enum class TNotSentReason {
  // The terminal is offline (TConnectionState): nothing goes out but
  // probes. Also a booking whose key was pressed before or during an outage
  // that has ended since.
  Offline,
  // A booking that could not start within the time allowed after the key
  // press that asked for it (it waited behind other requests).
  Late
};

// A request that the request runner did not send: the server has certainly
// not seen it, now or later. Its message is the user's text.
class ENotSent : public std::runtime_error
{
public:
  explicit ENotSent(TNotSentReason reason);

  TNotSentReason Reason() const { return fReason; }

private:
  TNotSentReason fReason;
};
