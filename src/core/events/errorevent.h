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
};

class TErrorEvent final : public TValueEvent<QString>, public IErrorEvent
{
public:
  TErrorEvent(const QObject *sender, const QString &value, TFailureReach reach = TFailureReach::Refused)
    : TValueEvent<QString>(sender, value)
    , fReach(reach)
  {}

  TFailureReach Reach() const override { return fReach; }

private:
  const TFailureReach fReach;
};
