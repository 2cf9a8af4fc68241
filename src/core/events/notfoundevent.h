#pragma once

#include "events/baseevent.h"

// The server has no record for the code or number that was looked up.
class INotFoundEvent : public virtual IBaseEvent
{};

class TNotFoundEvent final : public TBaseEvent, public INotFoundEvent
{
public:
  explicit TNotFoundEvent(const QObject *sender) : TBaseEvent(sender) {}
};
