#pragma once

#include "enterednumber.h"
#include "events/events.h"

#include <QString>

#include <map>

class QObject;

// The quantity field of a booking card (Locate Stock, Scanner Link): checks
// the text on Enter, posts the card's quantity event and keeps the typed text
// for it, and turns the event into what to book. A number above the maximum
// quantity is a product code scanned into the field: the card's product is
// booked once and that code, exactly as typed, is looked up next. Owned by its
// card; UI thread only.
class TQuantityEntry
{
public:
  enum class TVerdict {
    Invalid,  // no usable quantity: the card warns
    Zero,     // nothing to book
    Posted,   // a quantity event from the card is on the bus
  };
  TVerdict Enter(const QObject *sender, const QString &text);

  struct TBooking
  {
    TCurrency Quantity;
    QString NextCode;  // empty unless the number was a product code
  };
  // In the card's quantity event.
  TBooking Take(const IQuantityEvent &event);

private:
  std::map<const IQuantityEvent *, TEnteredNumber> fEntered;
};
