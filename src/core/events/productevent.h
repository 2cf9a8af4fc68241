#pragma once

#include "events/objectevent.h"
#include "web/webrecords.h"

// A product found by a lookup; the event owns it.
class IProductEvent : public virtual IValueEvent<TWebProduct>
{};

class TProductEvent final : public TObjectEvent<TWebProduct>, public IProductEvent
{
public:
  TProductEvent(const QObject *sender, std::unique_ptr<TWebProduct> value)
    : TObjectEvent<TWebProduct>(sender, std::move(value))
  {}
};
