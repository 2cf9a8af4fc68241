#pragma once

#include "enterednumber.h"
#include "events/events.h"
#include "productcodes.h"
#include "shell/entry.h"

#include <QString>

#include <map>
#include <memory>

class QLineEdit;
class QObject;
struct TGs1Result;

// The one rule for the quantity, count and price fields of the booking
// cards (Locate Stock quantity, Scanner Link item, picking quantity, purchase
// order line quantity, Label Printing's count and price).
//
// A number typed into the field (Read), whatever the maximum:
//
//   text that is no number          -> Invalid: "Invalid Quantity"
//   zero                            -> Zero: nothing is booked
//   a whole number of 8 or more     -> Book 1, and those digits, exactly as
//   digits, plain, without sign        typed, are the next product code (a
//                                      product code typed by hand)
//   any other number with 8 or more -> Invalid: never a quantity anyone
//   whole digits (a fraction, a        counts
//   minus, grouping, an exponent)
//   above the maximum               -> AboveMaximum: "Quantity Above
//   (Config().IsValidQty)              Maximum 999"
//   any other number                -> Book that quantity
//
// A price (kind Price): empty is no price (Book 0); a whole number of 8 or
// more digits is a product code (Book 0, the code next); no number, a
// negative price or 8 or more whole digits otherwise -> Invalid ("Invalid
// Price"); above 9999 -> AboveMaximum ("Price Above Maximum 9999").
//
// A scanned entry into the field (Scan) is a product code, never a number.
// It is read like a code field's scan (TGs1ElementString, from the text as it
// arrived): a scan that cannot be read gives its warning. Then
//   - the same product (TProductCodes), counting by scanning: what the field
//     holds plus what the scan counts (its pack size, its label's count; a
//     label count, kind Whole, 1 a scan) is the field's new total: Add;
//   - another product: the field's content, read as typed, is booked and the
//     scan is the next product: Book with NextCode. Content that would book
//     nothing (no number, zero, above the maximum, a code itself) gives its
//     warning instead and nothing is booked (Refuse): the scan never books a
//     quantity nobody entered.
//
// The settings are read when the text is read.
//
// Cards that post a quantity event use Enter (or Post) and Take: Enter reads
// the text and posts the event, Take hands the reading back when the event
// arrives. Owned by its card; UI thread only.
class TQuantityEntry
{
public:
  enum class TVerdict {
    Invalid,       // no usable quantity: the card warns
    Zero,          // nothing to book
    AboveMaximum,  // above the maximum: the card warns
    Book,          // book Quantity, then look up NextCode when it is not empty
  };
  // What the field holds: any decimal, a whole number of 32 bits (a label
  // count), or a price.
  enum class TKind { Decimal, Whole, Price };

  struct TReading
  {
    TVerdict Verdict = TVerdict::Invalid;
    TCurrency Quantity;  // Book: the quantity to book
    QString NextCode;    // Book: the product code to look up next, or empty
  };

  static TReading Read(const QString &text, TKind kind = TKind::Decimal);
  // The warning of a verdict that books nothing for its reason; empty for
  // Zero and Book.
  static QString Warning(TVerdict verdict, TKind kind = TKind::Decimal);

  // A scan into the field.
  struct TScan
  {
    enum class TAction {
      Refuse,  // Warning, nothing booked, the field as it was
      Add,     // the same product: Total is the field's new content
      Book,    // Held.Quantity booked, Code the next product (Held.NextCode its code)
    };
    TAction Action = TAction::Refuse;
    QString Warning;
    TCurrency Total;
    TReading Held;
    std::shared_ptr<const TGs1Result> Code;  // the scan as read
  };
  // `held` is what the field held before the scan, `product` the card's
  // product.
  static TScan Scan(const QString &held, const TEntry &entry, const TProductCodes &product,
                    TKind kind = TKind::Decimal);

  // Reads the entry's text; on Book posts a TQuantityEvent (the quantity to
  // book) from `sender` and keeps the reading for Take. Returns the verdict.
  TVerdict Enter(const QObject *sender, const TEntry &entry);
  // Posts a reading that books (from Scan) the same way.
  void Post(const QObject *sender, const TReading &reading);
  // The reading behind the card's quantity event. An event that Enter did
  // not post is read from its value written out.
  TReading Take(const IQuantityEvent &event);

private:
  std::map<const IQuantityEvent *, TReading> fEntered;
};

// A total counted by scanning, shown in its field big enough to read at
// arm's length and selected (so Enter books it and a typed number replaces
// it). NotCounting puts the field's ordinary look back.
void ShowCounted(QLineEdit *edit, const QString &total);
void NotCounting(QLineEdit *edit);
