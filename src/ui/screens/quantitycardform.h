#pragma once

#include "productcodes.h"
#include "quantityentry.h"
#include "scanform.h"

#include <QPointer>

class QLineEdit;

// Base of the cards that ask for one quantity and book it: the Locate Stock
// quantity card, the Scanner Link item card, the picking quantity card and
// the purchase order line quantity card. Each keeps its constructor and the
// one thing it books (Booking); the rest is here.
//
// The field (preset to 1 in the card's Designer form, or to the scan's GS1
// count) takes the decimal pad. What ends up in it follows the quantity rule
// of every booking card (TQuantityEntry):
//   - typed, Enter: text that is no number warns "Invalid Quantity", a
//     number above the maximum "Quantity Above Maximum 999", zero books
//     nothing, a quantity posts a quantity event of this card; a whole number
//     of 8 or more digits is a product code typed by hand: 1 is booked and
//     that code, exactly as typed, is looked up next;
//   - scanned (Enter or Tab; a scan without terminator waits in the field
//     for Enter): a product code, never a number. The same product (its
//     code, stock code or barcodes, TProductCodes) adds to the field: 1, a
//     barcode's pack size, a label's count; the running total shows big and
//     selected, and Enter books it once. Another product books what the field
//     held before the scan (its warning instead when that books nothing) and
//     is looked up next, its GS1 label handed on to the screen.
// The quantity event's handler books: the field shows the quantity booked,
// the stack is cleared, and TScanForm::Book sends Booking(quantity); then the
// next code is looked up (a code event with this card as sender), or the
// booking ends with a finished event. A failure shows its error on this card,
// which stays open for another Enter with the field focused and its text
// selected. While the terminal is offline a quantity is refused before
// anything else happens (TScanForm::RefuseBookingOffline): the card, its
// field's text and its stack stay as they were, under the warning.
//
// While a booking runs the card shows the busy overlay (the standard busy
// handling without a busy field) and the field is read-only; Enter books
// nothing more until the outcome, so one entry books once. Closing the task
// while a counted total is not booked asks first ("14 counted, not booked:
// close anyway?").
//
// A card that books against what is left to book (a purchase order line's
// packs, a picking list's product) asks before it books more than that
// (BookUnlessOver): "Over Deliver By 1 Packs, Continue?", "Over Pick By 47,
// Continue?". While the question is up the field is disabled; Yes books, No
// books nothing (a code scanned into the field is not looked up either) and
// gives the field the focus back with its text selected.
//
// Events: busy, not-found, error and quantity events only from this card.
// UI thread only.
class TQuantityCardForm : public TScanForm
{
  Q_OBJECT

public:
  QLineEdit *QuantityEdit() const { return fQuantityEdit; }
  // A total counted by scanning is in the field and not booked yet.
  bool IsCounting() const { return fCounting; }

  // Key-up handler of the quantity field: the entry that ended there.
  void QuantityEditKeyUp(QObject *sender, const TEntry &entry);
  // Event handler (MainAsync): the quantity to book, from this card only.
  void QuantityEvent(const TEventPtr<IQuantityEvent> &event);
  // The over-booking question, while it is shown.
  TMessageForm *MsgForm() const { return fMsgForm.data(); }

  bool QueryClose(const std::function<void()> &close) override;

protected:
  explicit TQuantityCardForm(QWidget *owner);

  // The end of the card's constructor, after setupUi and CreateLayers: the
  // field's keyboard and handlers, the quantity subscription, the scan's
  // count in the field and the focus there. `product` names what the card
  // books (counting by scanning).
  void CreateQuantityCard(QLineEdit *quantityEdit, TProductCodes product);

  // What the card does with a quantity the rule books (`nextCode`: a product
  // code scanned into the field, to look up after the booking). By default
  // it shows the quantity in the field and books it (BookQuantity).
  virtual void QuantityEntered(TCurrency quantity, const QString &nextCode);
  // Books Booking(quantity) from the field and clears the stack once it is
  // on its way.
  void BookQuantity(TCurrency quantity, const QString &nextCode);
  // The words around the figure of the over-booking question: `Before` +
  // the excess + `After`.
  struct TOverQuestion
  {
    QString Before;  // "Over Pick By "
    QString After;   // ", Continue?"
  };
  // Books `quantity` (BookQuantity) when it is at most `left`; otherwise
  // asks `question` with the excess (quantity - left) first. The answer's
  // handling is described above.
  void BookUnlessOver(TCurrency quantity, TCurrency left, const QString &nextCode, const TOverQuestion &question);
  // The one thing the card books.
  virtual TBooking::TRequest Booking(TCurrency quantity) = 0;

private:
  void QuantityScanned(const TEntry &entry);

  QLineEdit *fQuantityEdit = nullptr;
  TProductCodes fProduct;
  bool fCounting = false;
  // What was entered for each quantity event posted here and not yet
  // handled: the next product code is taken from the text, not the value.
  TQuantityEntry fQuantityEntry;
  QPointer<TMessageForm> fMsgForm;
  TEventSubscription fQuantityEventSubscription;
};
