#pragma once

#include "events/valueevent.h"

// Background work started (true) or ended (false).
class IBusyEvent : public virtual IValueEvent<bool>
{};

class TBusyEvent final : public TValueEvent<bool>, public IBusyEvent
{
public:
  TBusyEvent(const QObject *sender, bool value) : TValueEvent<bool>(sender, value) {}
};
