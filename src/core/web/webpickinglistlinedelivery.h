#pragma once

#include "values/currency.h"

#include <QString>

#include <string_view>

// Body of the picking report: a quantity picked from a location.
class TWebPickingListLineDelivery
{
public:
  TCurrency Picked;
  QString Location;

  static constexpr std::string_view kTypeName = "TWebPickingListLineDelivery";

  template <class Self, class Visitor> static void Fields(Self &self, Visitor &&field)
  {
    field("Picked", "Picked", self.Picked);
    field("Location", "Location", self.Location);
  }
};
