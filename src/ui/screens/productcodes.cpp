#include "productcodes.h"

#include "scan/gs1result.h"
#include "values/econverterror.h"
#include "web/webproduct.h"

namespace {

// A GTIN as 14 digits, or empty when the code is none.
QString Gtin14(const QString &code)
{
  const qsizetype length = code.size();
  if (length != 8 && length != 12 && length != 13 && length != 14)
    return QString();
  for (const QChar c : code) {
    if (c < u'0' || c > u'9')
      return QString();
  }
  return QString(14 - length, u'0') + code;
}

}  // namespace

TProductCodes::TProductCodes(const TWebProduct &product)
  : fKnown(true)
  , fPLUCode(QString::number(product.PLUCode))
  , fStockCode(product.StockCode)
{
  for (const TWebBarcode &barcode : product.Barcode) {
    if (!barcode.Barcode.isEmpty())
      fBarcodes.emplace_back(barcode.Barcode, barcode.Qty);
  }
}

bool TProductCodes::SameCode(const QString &a, const QString &b)
{
  if (a.isEmpty() || b.isEmpty())
    return false;
  if (a == b)
    return true;
  const QString gtinA = Gtin14(a);
  return !gtinA.isEmpty() && gtinA == Gtin14(b);
}

std::optional<TCurrency> TProductCodes::Count(const TGs1Result &scan) const
{
  if (!fKnown)
    return std::nullopt;
  const QString code = scan.ProductCode();
  if (code.isEmpty())
    return std::nullopt;

  std::optional<TCurrency> count;
  if (code == fPLUCode || (!fStockCode.isEmpty() && code.compare(fStockCode, Qt::CaseInsensitive) == 0))
    count = TCurrency::FromInt(1);
  for (const auto &[barcode, packSize] : fBarcodes) {
    if (!count && SameCode(code, barcode))
      count = packSize > TCurrency() ? packSize : TCurrency::FromInt(1);
  }
  if (!count)
    return std::nullopt;

  // The label's own count, when it carries one.
  if (const QString labelCount = scan.Count(); !labelCount.isEmpty()) {
    try {
      const TCurrency counted = TCurrency::FromJsonNumber(labelCount.toStdString());
      if (counted > TCurrency())
        return counted;
    } catch (const EConvertError &) {
      // Beyond what a quantity holds: the barcode's count stands.
    }
  }
  return count;
}
