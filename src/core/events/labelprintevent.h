#pragma once

#include "events/baseevent.h"
#include "values/currency.h"

#include <QtGlobal>

// A label request entered on the label item card: how many labels, at which
// price.
class ILabelPrintEvent : public virtual IBaseEvent
{
public:
  virtual qint32 Quantity() const = 0;
  virtual TCurrency Price() const = 0;
};

class TLabelPrintEvent final : public TBaseEvent, public ILabelPrintEvent
{
public:
  TLabelPrintEvent(const QObject *sender, qint32 quantity, TCurrency price)
    : TBaseEvent(sender)
    , fQuantity(quantity)
    , fPrice(price)
  {}

  qint32 Quantity() const override { return fQuantity; }
  TCurrency Price() const override { return fPrice; }

private:
  const qint32 fQuantity;
  const TCurrency fPrice;
};
