#pragma once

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
// count) takes the decimal pad. Enter reads it by the quantity rule of every
// booking card (TQuantityEntry): text that is no number warns "Invalid
// Quantity", zero books nothing, a quantity posts a quantity event of this
// card. Its handler books it: the field shows the quantity booked, the stack
// is cleared, and TScanForm::Book sends Booking(quantity). A number the
// settings refuse as a quantity is a product code scanned into the field: 1
// is booked and that code, its whole part exactly as entered, is looked up
// next (a code event with this card as sender); otherwise the booking ends
// with a finished event. A failure shows its error on this card, which stays
// open for another Enter with the field focused and its text selected.
// While the terminal is offline a quantity is refused before anything else
// happens (TScanForm::RefuseBookingOffline): the card, its field's text and
// its stack stay as they were, under the warning.
//
// While a booking runs the card shows the busy overlay (the standard busy
// handling without a busy field) and the field is read-only; Enter books
// nothing more until the outcome, so one entry books once.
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

  // Key-up handler of the quantity field: Enter reads the entry.
  void QuantityEditKeyUp(QObject *sender, quint16 &key, QChar &keyChar, Qt::KeyboardModifiers shift);
  // Event handler (MainAsync): the quantity to book, from this card only.
  void QuantityEvent(const TEventPtr<IQuantityEvent> &event);
  // The over-booking question, while it is shown.
  TMessageForm *MsgForm() const { return fMsgForm.data(); }

protected:
  explicit TQuantityCardForm(QWidget *owner);

  // The end of the card's constructor, after setupUi and CreateLayers: the
  // field's keyboard and handlers, the quantity subscription, the scan's
  // count in the field and the focus there.
  void CreateQuantityCard(QLineEdit *quantityEdit);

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
  QLineEdit *fQuantityEdit = nullptr;
  // What was entered for each quantity event posted here and not yet
  // handled: the next product code is taken from the text, not the value.
  TQuantityEntry fQuantityEntry;
  QPointer<TMessageForm> fMsgForm;
  TEventSubscription fQuantityEventSubscription;
};
