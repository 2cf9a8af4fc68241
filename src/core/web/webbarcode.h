#pragma once

#include "values/currency.h"

#include <QString>
#include <QtGlobal>

#include <string_view>

// One barcode of a product; also the body that adds a barcode.
class TWebBarcode
{
public:
  qint32 PLUCode = 0;
  QString Barcode;
  TCurrency Qty;
  TCurrency Price;

  static constexpr std::string_view kTypeName = "TWebBarcode";

  template <class Self, class Visitor> static void Fields(Self &self, Visitor &&field)
  {
    field("PLUCODE", "PLUCode", self.PLUCode);
    field("BARCODE", "Barcode", self.Barcode);
    field("QTY", "Qty", self.Qty);
    field("PRICE", "Price", self.Price);
  }
};
