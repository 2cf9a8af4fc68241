#pragma once

#include "enterednumber.h"
#include "events/events.h"
#include "shell/entry.h"

#include <QString>

#include <map>

class QObject;

// The one rule for the quantity fields of the booking cards (Locate Stock
// quantity, Scanner Link item, Label Printing item, picking quantity,
// purchase order line quantity):
//
//   text that is no number      -> Invalid: the card warns "Invalid Quantity"
//   zero                        -> Zero: nothing is booked
//   a number the settings take  -> Book that quantity
//   a number above the maximum  -> Book 1, and the number's whole part,
//   (Config().IsValidQty) or       exactly as typed, is the next product code
//   too long for the field         (a barcode scanned into the field)
//
// The next product code keeps leading zeros and every digit; a leading "+"
// is not part of it (see NextProductCode). The settings are read when the
// text is read.
//
// Cards that post a quantity event use Enter and Take: Enter reads the text
// and posts the event, Take hands the reading back when the event arrives.
// Owned by its card; UI thread only.
class TQuantityEntry
{
public:
  enum class TVerdict {
    Invalid,  // no usable quantity: the card warns
    Zero,     // nothing to book
    Book,     // book Quantity, then look up NextCode when it is not empty
  };
  // What the field may hold: any decimal, or a whole number of 32 bits (a
  // label count).
  enum class TKind { Decimal, Whole };

  struct TReading
  {
    TVerdict Verdict = TVerdict::Invalid;
    TCurrency Quantity;  // Book: the quantity to book
    QString NextCode;    // Book: the product code to look up next, or empty
  };

  static TReading Read(const QString &text, TKind kind = TKind::Decimal);

  // Reads the entry's text; on Book posts a TQuantityEvent (the quantity to
  // book) from `sender` and keeps the reading for Take. Returns the verdict.
  TVerdict Enter(const QObject *sender, const TEntry &entry);
  // The reading behind the card's quantity event. An event that Enter did
  // not post is read from its value written out.
  TReading Take(const IQuantityEvent &event);

private:
  std::map<const IQuantityEvent *, TReading> fEntered;
};
