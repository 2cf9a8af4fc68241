#pragma once

#include "values/currency.h"

#include <string_view>

// Body of the purchase-order line delivery: the line's new Delivery in packs.
class TWebPODelivery
{
public:
  TCurrency Delivery;

  static constexpr std::string_view kTypeName = "TWebPODelivery";

  template <class Self, class Visitor> static void Fields(Self &self, Visitor &&field)
  {
    field("Delivery", "Delivery", self.Delivery);
  }
};
