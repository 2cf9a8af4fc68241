#pragma once

#include "gs1result.h"

#include <QDate>
#include <QString>

#include <vector>

// How a plain code (one that is no GS1 code) is handed on.
enum class TPlainCodeCase {
  AsScanned,  // exactly as it arrived
  Upper,      // in capitals, as a scan field that forces them shows it
};

// Reads a scanned code into GS1 application identifiers and their values.
//
// A code is read as GS1 data when
// - it starts with the symbology identifier of a GS1 symbol: ]C1 GS1-128,
//   ]e0 GS1 DataBar, ]d2 GS1 DataMatrix, ]Q3 GS1 QR Code (also in capitals,
//   as a scan field that forces them makes them: ]D2, ]Q3);
// - or it holds the FNC1 separator GS (0x1D) anywhere;
// - or it is written as printed under the bars, each AI in brackets:
//   "(01)05012345678900(17)270331(10)AB-12";
// - or it is a GS1 Digital Link URI (TGs1DigitalLink), with or without the
//   identifier of a plain QR Code or Data Matrix in front:
//   "https://id.example.com/01/09506000134352/10/ABC123?17=271231".
// Anything else is a plain code. A symbology identifier of any other symbol
// (]E0 EAN-13, ]E4 EAN-8, ]C0 Code 128, ]A0 Code 39, ...) is dropped and the
// rest is the code.
//
// ]e0 and ]E0: a scan field in capitals turns the DataBar identifier ]e0 into
// ]E0, the identifier of EAN-13/UPC-A. Exactly 13 digits whose last is a
// valid EAN-13 check digit are an EAN-13 (a DataBar element string is at
// least 16 characters, "01" and 14 digits); anything else after ]E0 is read
// as a GS1 DataBar element string.
//
// Every AI of the GS1 General Specifications is read (TGs1AiTable: lengths,
// character sets, check digits and check character pairs, dates and times,
// country and currency codes), then the rules between the AIs of the code
// (a repeat with another value, AIs that exclude each other, AIs that need
// another). Values are read exactly as they arrived, lower case included:
// the reader never needs capitals. Elements: AIs beginning 00-04, 11-20,
// 31-36 and 41 have a value of predefined length; every other value ends at
// GS or at the end of the code. A GS after a predefined-length value is
// allowed, as are several GS in a row and one at the end.
//
// The first fault ends the reading (TGs1Error, with a text naming the AI).
// Memory stays bounded by the code's own length.
class TGs1ElementString final
{
public:
  TGs1ElementString() = delete;

  // `scanned` is the code exactly as it arrived from the scanner (before a
  // field forces capitals: GS1 values and Digital Link URIs are case
  // sensitive). `today` decides the century of YYMMDD dates (the GS1 sliding
  // window: a year 51-99 years ahead of today's belongs to the last century,
  // one 50-99 behind to the next). `plainCase` decides how a plain code is
  // handed on (TGs1Result::Data and ProductCode()).
  static TGs1Result Read(const QString &scanned, const QDate &today,
                         TPlainCodeCase plainCase = TPlainCodeCase::AsScanned);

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
