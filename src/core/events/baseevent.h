#pragma once

#include "events/ibaseevent.h"

// Plain event with a sender and nothing else; base of every event class.
class TBaseEvent : public virtual IBaseEvent
{
public:
  explicit TBaseEvent(const QObject *sender) : fSender(sender) {}

  const QObject *Sender() const override { return fSender; }

private:
  const QObject *const fSender;  // identity only, never dereferenced
};
