#pragma once

#include "values/currency.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <utility>
#include <vector>

class TWebProduct;
struct TGs1Result;

// The codes that name one product and what one scan of each counts: what a
// quantity card needs to tell the same product scanned again (counting by
// scanning) from the next product.
//
// A scan names the product when the code it sends (TGs1Result::ProductCode)
// is
//   - its PLU code, or its stock code (letters in any case): counts 1;
//   - one of its barcodes: counts the barcode's pack size (its QTY in the
//     product's barcode list), 1 for a QTY of 0;
// and a GS1 label that names it with a count, (37) or else (30), counts that
// count. Codes of 8, 12, 13 or 14 digits (GTINs) compare as GTIN-14, so the
// EAN-13 5012345678900 and the GTIN-14 05012345678900 are the same code.
//
// A plain value, copied from the product (which is not kept).
class TProductCodes
{
public:
  // Names no product.
  TProductCodes() = default;
  explicit TProductCodes(const TWebProduct &product);

  // What one scan counts when it names this product; null when it names
  // another (or none).
  std::optional<TCurrency> Count(const TGs1Result &scan) const;

  // Whether two codes are the same (GTINs compared as GTIN-14).
  static bool SameCode(const QString &a, const QString &b);

private:
  bool fKnown = false;
  QString fPLUCode;
  QString fStockCode;
  std::vector<std::pair<QString, TCurrency>> fBarcodes;  // code, pack size
};
