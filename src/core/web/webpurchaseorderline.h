#pragma once

#include "values/currency.h"

#include <QString>
#include <QtGlobal>

#include <string_view>

// One line of a purchase order. Quantities are in packs; PackQty is the
// number of units per pack.
class TWebPurchaseOrderLine
{
public:
  qint32 Count = 0;
  qint32 PLUCode = 0;
  TCurrency Delivery;
  TCurrency Delivered;
  TCurrency PackQty;
  TCurrency Qty;
  QString Descr1;
  QString Descr2;

  static constexpr std::string_view kTypeName = "TWebPurchaseOrderLine";

  template <class Self, class Visitor> static void Fields(Self &self, Visitor &&field)
  {
    field("COUNT", "Count", self.Count);
    field("PLUCODE", "PLUCode", self.PLUCode);
    field("DELIVERY", "Delivery", self.Delivery);
    field("DELIVERED", "Delivered", self.Delivered);
    field("PACKQTY", "PackQty", self.PackQty);
    field("QTY", "Qty", self.Qty);
    field("DESCR1", "Descr1", self.Descr1);
    field("DESCR2", "Descr2", self.Descr2);
  }
};
