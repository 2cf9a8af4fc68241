#pragma once

#include "events/valueevent.h"

// A quantity entered on a quantity card (fixed-point, four decimals).
class IQuantityEvent : public virtual IValueEvent<TCurrency>
{};

class TQuantityEvent final : public TValueEvent<TCurrency>, public IQuantityEvent
{
public:
  TQuantityEvent(const QObject *sender, TCurrency value) : TValueEvent<TCurrency>(sender, value) {}
};
