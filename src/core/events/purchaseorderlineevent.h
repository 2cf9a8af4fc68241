#pragma once

#include "events/valueevent.h"
#include "web/webrecords.h"

// The order line chosen on the line selection card. The line belongs to its
// purchase order, which the order's event keeps alive; this event only points
// at it and never frees it.
class IPurchaseOrderLineEvent : public virtual IValueEvent<TWebPurchaseOrderLine>
{};

class TPurchaseOrderLineEvent final : public TValueEvent<TWebPurchaseOrderLine>, public IPurchaseOrderLineEvent
{
public:
  TPurchaseOrderLineEvent(const QObject *sender, TWebPurchaseOrderLine *line)
    : TValueEvent<TWebPurchaseOrderLine>(sender, line)
  {}
};
