#pragma once

#include "values/currency.h"

#include <QtGlobal>

#include <string_view>

// A label-print request: body of the label request and reply of the label
// query. The keys are the property names unchanged. (In the server's table
// Quantity is the column "PrintCount"; that name never appears in JSON.)
class TWebLabelPrint
{
public:
  qint32 PLUCode = 0;
  qint32 Quantity = 0;
  TCurrency Price;

  static constexpr std::string_view kTypeName = "TWebLabelPrint";

  template <class Self, class Visitor> static void Fields(Self &self, Visitor &&field)
  {
    field("PLUCode", "PLUCode", self.PLUCode);
    field("Quantity", "Quantity", self.Quantity);
    field("Price", "Price", self.Price);
  }
};
