#pragma once

#include "values/currency.h"

#include <QString>
#include <QtGlobal>

#include <string_view>

// The stock of a product at a storage location; the stock-location update
// sends a JSON array of these.
class TWebStockLocation
{
public:
  QString Location;
  qint32 PLUCode = 0;
  TCurrency Quantity;

  static constexpr std::string_view kTypeName = "TWebStockLocation";

  template <class Self, class Visitor> static void Fields(Self &self, Visitor &&field)
  {
    field("Location", "Location", self.Location);
    field("PLUCode", "PLUCode", self.PLUCode);
    field("Quantity", "Quantity", self.Quantity);
  }
};
