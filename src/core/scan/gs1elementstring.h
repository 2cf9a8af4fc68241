#pragma once

#include "gs1result.h"

#include <QDate>
#include <QString>

#include <vector>

// Reads a scanned code into GS1 application identifiers and their values.
//
// A code is a GS1 element string when
// - it starts with the symbology identifier of a GS1 symbol: ]C1 GS1-128,
//   ]e0 GS1 DataBar, ]d2 GS1 DataMatrix, ]Q3 GS1 QR Code (also in capitals,
//   as the scan fields force them: ]D2, ]Q3);
// - or it holds the FNC1 separator GS (0x1D) anywhere;
// - or it is written as printed under the bars, each AI in brackets:
//   "(01)05012345678900(17)270331(10)AB-12".
// Anything else is a plain code. A symbology identifier of any other symbol
// (]E0 EAN-13, ]E4 EAN-8, ]C0 Code 128, ]A0 Code 39, ...) is dropped and the
// rest is the code, as it stands.
//
// ]e0 and ]E0: a scan field in capitals turns the DataBar identifier ]e0 into
// ]E0, the identifier of EAN-13/UPC-A. Exactly 13 digits whose last is a
// valid EAN-13 check digit are an EAN-13 (a DataBar element string is at
// least 16 characters, "01" and 14 digits); anything else after ]E0 is read
// as a GS1 DataBar element string.
//
// Elements: AIs beginning 00-04, 11-20, 31-36 and 41 have a value of
// predefined length (the GS1 table); every other value ends at GS or at the
// end of the code. A GS after a predefined-length value is allowed, as are
// several GS in a row and one at the end. The AIs known here: 00, 01, 02,
// 10, 11, 12, 13, 15, 16, 17, 20, 21, 22, 240, 241, 30, 31nn-36nn (n 0-5),
// 37, 390n-393n, 400-403, 410-417, 420-422, 8005, 90-99.
//
// The first fault ends the reading (TGs1Error, with a text naming the AI).
// Memory stays bounded by the code's own length.
class TGs1ElementString final
{
public:
  TGs1ElementString() = delete;

  // `today` decides the century of YYMMDD dates (the GS1 sliding window: a
  // year 51-99 years ahead of today's belongs to the last century, one 50-99
  // behind to the next).
  static TGs1Result Read(const QString &scanned, const QDate &today);

  // The elements as a scanner sends them, without symbology identifier: AI
  // and value one after another, a GS after each value that has no
  // predefined length unless it is the last.
  static QString Raw(const std::vector<TGs1Element> &elements);

  // The mod-10 check digit of GTINs, GLNs and SSCCs over `digits` (which
  // hold no check digit). `digits` must be decimal digits.
  static int CheckDigit(QStringView digits);
  // The year of a two-digit YY by the sliding window around `today`.
  static int Year(int yy, const QDate &today);
};
