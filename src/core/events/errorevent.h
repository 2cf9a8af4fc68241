#pragma once

#include "events/valueevent.h"

// How far a failed server request got, as far as this side can tell. Decided
// where the failure is caught (TTask::Reach), so that whoever shows it need
// not know the failure's kinds.
enum class TFailureReach {
  NotSent,         // it never left: no connection came about
  Refused,         // it was answered without being done, or failed otherwise
  MayHaveReached,  // it was sent and its answer was lost or could not be read:
                   // the server may have done it
};

// The message of a failure in a background task, shown as the error overlay,
// and how far the failed request got.
class IErrorEvent : public virtual IValueEvent<QString>
{
public:
  virtual TFailureReach Reach() const = 0;
  // The request may have been acted on: a booking that failed so must be
  // checked before it is booked again.
  bool MayHaveReachedServer() const { return Reach() == TFailureReach::MayHaveReached; }
  // It failed for want of a connection: it could not connect, got no answer
  // in time, or was held back because the terminal is offline
  // (TConnectionState::IsConnectionFailure). Keys typed while it was waited
  // for are dropped then: nothing typed in a dead spot is sent later.
  virtual bool NoConnection() const = 0;
};

class TErrorEvent final : public TValueEvent<QString>, public IErrorEvent
{
public:
  TErrorEvent(const QObject *sender, const QString &value, TFailureReach reach = TFailureReach::Refused,
              bool noConnection = false)
    : TValueEvent<QString>(sender, value)
    , fReach(reach)
    , fNoConnection(noConnection)
  {}

  TFailureReach Reach() const override { return fReach; }
  bool NoConnection() const override { return fNoConnection; }

private:
  const TFailureReach fReach;
  const bool fNoConnection;
};
