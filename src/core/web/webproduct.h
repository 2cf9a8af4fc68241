#pragma once

#include "values/currency.h"
#include "web/webbarcode.h"
#include "web/webreordercode.h"
#include "web/webstock.h"

#include <QString>
#include <QtGlobal>

#include <string_view>
#include <vector>

// A product with its per-branch stock, barcodes and supplier reorder codes
// (the reply of the product lookup). The record owns its lists and their
// items; reading appends to the existing lists.
class TWebProduct
{
public:
  qint32 PLUCode = 0;
  QString StockCode;
  QString Descr_1;
  QString Descr_2;
  TCurrency CostPrice;
  TCurrency SellPrice;
  TCurrency WebPrice;
  std::vector<TWebStock> Stock;
  std::vector<TWebBarcode> Barcode;
  std::vector<TWebReorderCode> ReorderCode;

  // CostPrice / StockLevel of the first Stock row (in list order) whose
  // BranchCode equals `branchCode` exactly (case-sensitive); 0 when none does.
  TCurrency BranchCostPrice(const QString &branchCode) const;
  TCurrency BranchStockLevel(const QString &branchCode) const;

  static constexpr std::string_view kTypeName = "TWebProduct";

  template <class Self, class Visitor> static void Fields(Self &self, Visitor &&field)
  {
    field("PLUCODE", "PLUCode", self.PLUCode);
    field("STOCKCODE", "StockCode", self.StockCode);
    field("DESCR_1", "Descr_1", self.Descr_1);
    field("DESCR_2", "Descr_2", self.Descr_2);
    field("COSTPRICE", "CostPrice", self.CostPrice);
    field("SELLPRICE", "SellPrice", self.SellPrice);
    field("WEBPRICE", "WebPrice", self.WebPrice);
    field("Stock", "Stock", self.Stock);
    field("Barcode", "Barcode", self.Barcode);
    field("ReorderCode", "ReorderCode", self.ReorderCode);
  }

private:
  const TWebStock *BranchRow(const QString &branchCode) const;
};
