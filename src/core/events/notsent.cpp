#include "notsent.h"

namespace {

const char *Text(TNotSentReason reason)
{
  switch (reason) {
  case TNotSentReason::Offline: return "No connection: nothing was sent. Scan again when the banner is gone.";
  case TNotSentReason::Late: break;
  }
  return "Nothing was sent: the server took too long after the key was pressed. Press Enter again to send it.";
}

}  // namespace

ENotSent::ENotSent(TNotSentReason reason) : std::runtime_error(Text(reason)), fReason(reason) {}
