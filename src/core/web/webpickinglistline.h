#pragma once

#include "values/currency.h"

#include <QtGlobal>

#include <string_view>

// One line of a picking list.
class TWebPickingListLine
{
public:
  qint32 PLUCode = 0;
  TCurrency Qty;
  TCurrency Picked;

  static constexpr std::string_view kTypeName = "TWebPickingListLine";

  template <class Self, class Visitor> static void Fields(Self &self, Visitor &&field)
  {
    field("PLUCode", "PLUCode", self.PLUCode);
    field("Qty", "Qty", self.Qty);
    field("Picked", "Picked", self.Picked);
  }
};
