#pragma once

#include "web/webpurchaseorderline.h"

#include <QtGlobal>

#include <string_view>
#include <vector>

// A purchase order with its lines (reply of the purchase-order fetch). The
// record owns its lines.
class TWebPurchaseOrder
{
public:
  qint32 PurchOrdNo = 0;
  std::vector<TWebPurchaseOrderLine> Lines;

  static constexpr std::string_view kTypeName = "TWebPurchaseOrder";

  template <class Self, class Visitor> static void Fields(Self &self, Visitor &&field)
  {
    field("PURCHORDNO", "PurchOrdNo", self.PurchOrdNo);
    field("Line", "Lines", self.Lines);
  }
};
