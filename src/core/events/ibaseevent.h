#pragma once

class QObject;

// Root of every event. Events are immutable once posted and are shared
// between threads.
//
// Sender is the screen on whose behalf the event was raised: the screen that
// posted it, or the screen that started the background task that posted it.
// It is an identity only: handlers compare it with themselves (or ask their
// stack whether it holds it) and never call through it, because the event may
// have been made on a pool thread and may outlive the screen.
class IBaseEvent
{
public:
  virtual ~IBaseEvent() = default;
  virtual const QObject *Sender() const = 0;

protected:
  IBaseEvent() = default;
  IBaseEvent(const IBaseEvent &) = default;
  IBaseEvent &operator=(const IBaseEvent &) = default;
};
