#pragma once

#include "events/baseevent.h"

// A recording step is done (or was cancelled): the parent screen closes its
// follow-on cards and gets ready for the next code.
class IFinishedEvent : public virtual IBaseEvent
{};

class TFinishedEvent final : public TBaseEvent, public IFinishedEvent
{
public:
  explicit TFinishedEvent(const QObject *sender) : TBaseEvent(sender) {}
};
