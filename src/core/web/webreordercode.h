#pragma once

#include "values/currency.h"

#include <QString>
#include <QtGlobal>

#include <string_view>

// One supplier reorder code of a product.
class TWebReorderCode
{
public:
  qint32 PLUCode = 0;
  QString ReorderCode;
  TCurrency CostPrice;

  static constexpr std::string_view kTypeName = "TWebReorderCode";

  template <class Self, class Visitor> static void Fields(Self &self, Visitor &&field)
  {
    field("PLUCODE", "PLUCode", self.PLUCode);
    field("REORDERCODE", "ReorderCode", self.ReorderCode);
    field("COSTPRICE", "CostPrice", self.CostPrice);
  }
};
