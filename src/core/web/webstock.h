#pragma once

#include "values/currency.h"

#include <QString>

#include <string_view>

// One branch's stock of a product (a row of TWebProduct::Stock).
class TWebStock
{
public:
  QString BranchCode;
  TCurrency CostPrice;
  TCurrency StockLevel;

  static constexpr std::string_view kTypeName = "TWebStock";

  // The wire mapping, declared once: (JSON key, property name, member) in
  // wire order. TJsonSerializer's reader and writer both walk it.
  template <class Self, class Visitor> static void Fields(Self &self, Visitor &&field)
  {
    field("BRANCHCODE", "BranchCode", self.BranchCode);
    field("COSTPRICE", "CostPrice", self.CostPrice);
    field("STOCKLEVEL", "StockLevel", self.StockLevel);
  }
};
