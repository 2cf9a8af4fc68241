#pragma once

#include "events/objectevent.h"
#include "web/webrecords.h"

// A fetched purchase order with its lines; the event owns it, so a screen that keeps
// the event keeps the order and its lines.
class IPurchaseOrderEvent : public virtual IValueEvent<TWebPurchaseOrder>
{};

class TPurchaseOrderEvent final : public TObjectEvent<TWebPurchaseOrder>, public IPurchaseOrderEvent
{
public:
  TPurchaseOrderEvent(const QObject *sender, std::unique_ptr<TWebPurchaseOrder> value)
    : TObjectEvent<TWebPurchaseOrder>(sender, std::move(value))
  {}
};
