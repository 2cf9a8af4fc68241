#pragma once

#include "values/currency.h"

#include <string_view>

// Body of the scanner-link operation: the quantity scanned.
class TWebScanItem
{
public:
  TCurrency Qty;

  static constexpr std::string_view kTypeName = "TWebScanItem";

  template <class Self, class Visitor> static void Fields(Self &self, Visitor &&field)
  {
    field("Qty", "Qty", self.Qty);
  }
};
