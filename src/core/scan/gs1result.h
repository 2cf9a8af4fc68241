#pragma once

#include "gs1element.h"

#include <QString>

#include <vector>

// What is wrong with a GS1 element string.
enum class TGs1Error {
  None,
  NoData,      // a GS1 symbology identifier with nothing after it
  UnknownAI,   // no element of the GS1 table starts here
  CheckDigit,  // the mod-10 check digit of 00/01/02/41n does not match
  CutShort,    // a value shorter than its fixed length (or empty)
  TooLong,     // a value longer than its AI allows (often a missing separator)
  WrongKind,   // letters where digits belong, a character outside the GS1
               // set, a date or time that does not exist, a country or
               // currency code that ISO does not list
  Conflict,    // an AI repeated with another value, or two AIs that GS1
               // does not allow together (the same fact twice)
  Pairing,     // an AI without the AI that GS1 requires with it
};

// A scanned code as read by TGs1ElementString::Read: either a plain code (any
// symbology identifier of a non-GS1 symbol dropped) or a GS1 element string
// split into its elements, or a GS1 element string with an error.
struct TGs1Result
{
  QString Received;    // the code exactly as scanned
  QString Identifier;  // the symbology identifier in front ("]C1"), or empty
  QString Symbology;   // its name for people: "GS1-128", "EAN-13", "None"
  bool IsGs1 = false;
  // Plain code: the code to send, as scanned without its identifier. GS1: the
  // element string without identifier and without a leading separator (of
  // a Digital Link: its elements as a scanner would send them).
  QString Data;
  std::vector<TGs1Element> Elements;
  TGs1Error Error = TGs1Error::None;
  QString ErrorText;  // "Invalid GS1 Code: ..." when Error is not None

  // The first element whose AI starts with `prefix` ("310" finds 3103), or
  // null.
  const TGs1Element *Find(const QString &prefix) const;

  // The product code to look up: a plain code as scanned; for GS1 the GTIN of
  // (01), else of (02) (the items inside a case), else of (03), in the form
  // the item's own barcode sends it: a GTIN-8 (six leading zeros) as its 8
  // digits, a GTIN-13 or GTIN-12 (a leading zero) as 13 digits (EAN-13, and
  // UPC-A as ]E0 sends it), any other as all 14. Empty when the code names
  // no product (an error, or a pallet label alone).
  QString ProductCode() const;
  // The warning a scan screen shows instead of sending anything: the error
  // text, "Pallet Label <SSCC>, Scan A Product" for an SSCC without a
  // product, or a note that the code names no product. Empty when
  // ProductCode() is to be sent.
  QString Warning() const;
  // The count on the label: (37), else (30), as whole digits ("24"); empty
  // when there is none.
  QString Count() const;
  // The price (392n) as exact decimal text ("12.50"); empty when none.
  QString Price() const;

  // The human-readable form printed under the bars:
  // "(01)05012345678900(10)AB-12".
  QString Bracketed() const;
  // The received text with control characters made visible: GS as ⟨GS⟩,
  // others as ⟨0x..⟩.
  static QString Visible(const QString &text);
};
