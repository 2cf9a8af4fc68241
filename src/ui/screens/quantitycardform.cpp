#include "quantitycardform.h"

#include "shell/delayed.h"
#include "shell/editbehaviour.h"
#include "shell/regional.h"
#include "values/earithmeticerror.h"

#include <QLineEdit>

TQuantityCardForm::TQuantityCardForm(QWidget *owner) : TScanForm(owner) {}

void TQuantityCardForm::CreateQuantityCard(QLineEdit *quantityEdit)
{
  fQuantityEdit = quantityEdit;
  TEditBehaviour::SetKeyboard(fQuantityEdit, TKeyboardKind::DecimalNumberPad);
  TEditBehaviour::Attach(fQuantityEdit)
    ->OnEnter<TScanForm>(this, &TScanForm::EditSelectAll)
    ->OnKeyUp(this, &TQuantityCardForm::QuantityEditKeyUp);
  fQuantityEventSubscription = Subscribe(&TQuantityCardForm::QuantityEvent);
  ScanLabel().FillCount(fQuantityEdit);
  DelayedSetFocus(fQuantityEdit);
}

void TQuantityCardForm::QuantityEditKeyUp(QObject *, quint16 &key, QChar &, Qt::KeyboardModifiers)
{
  if (key != vkReturn || IsBooking())
    return;
  switch (fQuantityEntry.Enter(this, {fQuantityEdit->text()})) {
  case TQuantityEntry::TVerdict::Invalid:
    ShowWarning(QStringLiteral("Invalid Quantity"));
    DelayedSetFocus(fQuantityEdit);
    break;
  case TQuantityEntry::TVerdict::Zero: DelayedSetFocus(fQuantityEdit); break;
  case TQuantityEntry::TVerdict::Book: break;
  }
}

void TQuantityCardForm::QuantityEvent(const TEventPtr<IQuantityEvent> &event)
{
  if (!IsOwnEvent(*event) || IsBooking())
    return;
  // Above the maximum: a product code scanned into the field. This item is
  // booked once and that code is looked up next.
  const TQuantityEntry::TReading reading = fQuantityEntry.Take(*event);
  if (reading.Verdict != TQuantityEntry::TVerdict::Book)
    return;
  // Offline: nothing is booked and the card stays as it is, the entry in
  // its field (selected) for Enter once the connection is back.
  if (RefuseBookingOffline(fQuantityEdit))
    return;
  QuantityEntered(reading.Quantity, reading.NextCode);
}

void TQuantityCardForm::QuantityEntered(TCurrency quantity, const QString &nextCode)
{
  fQuantityEdit->setText(TRegional::Number(quantity));
  BookQuantity(quantity, nextCode);
}

void TQuantityCardForm::BookQuantity(TCurrency quantity, const QString &nextCode)
{
  // Whatever the card showed (a warning, the product card) goes for good
  // once the booking is on its way; a booking refused (offline) leaves the
  // card as it was, under the refusal.
  if (Book(fQuantityEdit, Booking(quantity), nextCode))
    fLayers->RemoveAll();
}

void TQuantityCardForm::BookUnlessOver(TCurrency quantity, TCurrency left, const QString &nextCode,
                                       const TOverQuestion &question)
{
  if (quantity <= left) {
    BookQuantity(quantity, nextCode);
    return;
  }
  TCurrency over;
  try {
    over = quantity - left;
  } catch (const EArithmeticError &) {
    ShowWarning(QStringLiteral("Invalid Quantity"));
    DelayedSetFocus(fQuantityEdit);
    return;
  }
  // No further entry while the question is up.
  fQuantityEdit->setEnabled(false);
  const QString text = question.Before + TRegional::Number(over) + question.After;
  fMsgForm = fLayers->Add(TMessageForm::YesNo(this, text, [this, quantity, nextCode](bool answer) {
    fLayers->Remove(fMsgForm.data());
    fQuantityEdit->setEnabled(true);
    if (answer)
      BookQuantity(quantity, nextCode);
    else
      // Nothing is booked, and a scanned code is not looked up; the entry
      // is selected, so the next one replaces it.
      DelayedSetFocus(fQuantityEdit);
  }));
}
