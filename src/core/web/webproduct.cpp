#include "web/webproduct.h"

const TWebStock *TWebProduct::BranchRow(const QString &branchCode) const
{
  for (const TWebStock &row : Stock)
    if (row.BranchCode == branchCode)
      return &row;
  return nullptr;
}

TCurrency TWebProduct::BranchCostPrice(const QString &branchCode) const
{
  const TWebStock *row = BranchRow(branchCode);
  return row ? row->CostPrice : TCurrency();
}

TCurrency TWebProduct::BranchStockLevel(const QString &branchCode) const
{
  const TWebStock *row = BranchRow(branchCode);
  return row ? row->StockLevel : TCurrency();
}
