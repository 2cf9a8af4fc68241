#include "quantitycardform.h"

#include "shell/delayed.h"
#include "shell/editbehaviour.h"
#include "shell/regional.h"
#include "values/earithmeticerror.h"

#include <QLineEdit>

TQuantityCardForm::TQuantityCardForm(QWidget *owner) : TScanForm(owner) {}

void TQuantityCardForm::CreateQuantityCard(QLineEdit *quantityEdit, TProductCodes product)
{
  fQuantityEdit = quantityEdit;
  fProduct = std::move(product);
  TEditBehaviour::SetKeyboard(fQuantityEdit, TKeyboardKind::DecimalNumberPad);
  TEditBehaviour::Attach(fQuantityEdit)
    ->OnEnter<TScanForm>(this, &TScanForm::EditSelectAll)
    ->OnKeyUp(this, &TQuantityCardForm::QuantityEditKeyUp);
  fQuantityEventSubscription = Subscribe(&TQuantityCardForm::QuantityEvent);
  ScanLabel().FillCount(fQuantityEdit);
  DelayedSetFocus(fQuantityEdit);
}

void TQuantityCardForm::QuantityEditKeyUp(QObject *, const TEntry &entry)
{
  if (IsBooking())
    return;
  if (entry.Kind == TEntryKind::Scanned) {
    QuantityScanned(entry);
    return;
  }
  const TQuantityEntry::TVerdict verdict = fQuantityEntry.Enter(this, {fQuantityEdit->text()});
  if (verdict == TQuantityEntry::TVerdict::Book)
    return;
  if (const QString warning = TQuantityEntry::Warning(verdict); !warning.isEmpty())
    ShowWarning(warning);
  DelayedSetFocus(fQuantityEdit);
}

void TQuantityCardForm::QuantityScanned(const TEntry &entry)
{
  const QString held = TEditBehaviour::Of(fQuantityEdit)->TextBefore();
  const TQuantityEntry::TScan scan = TQuantityEntry::Scan(held, entry, fProduct);
  switch (scan.Action) {
  case TQuantityEntry::TScan::TAction::Refuse:
    // The field as it was: a scan never becomes its quantity.
    fQuantityEdit->setText(held);
    fQuantityEdit->selectAll();
    ShowWarning(scan.Warning);
    DelayedSetFocus(fQuantityEdit);
    break;
  case TQuantityEntry::TScan::TAction::Add:
    fCounting = true;
    ShowCounted(fQuantityEdit, TRegional::Number(scan.Total));
    DelayedSetFocus(fQuantityEdit);
    break;
  case TQuantityEntry::TScan::TAction::Book:
    fQuantityEdit->setText(held);
    HandOnScan(scan.Code);
    fQuantityEntry.Post(this, scan.Held);
    break;
  }
}

void TQuantityCardForm::QuantityEvent(const TEventPtr<IQuantityEvent> &event)
{
  if (!IsOwnEvent(*event) || IsBooking())
    return;
  // A product code typed or scanned into the field: this item is booked
  // once and that code is looked up next.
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
  if (Book(fQuantityEdit, Booking(quantity), nextCode)) {
    fLayers->RemoveAll();
    fCounting = false;
    NotCounting(fQuantityEdit);
  }
}

bool TQuantityCardForm::QueryClose(const std::function<void()> &close)
{
  // A question already up (this one asked again): the second close goes.
  const auto *question = qobject_cast<TMessageForm *>(fLayers->GetLayer());
  if (!fCounting || IsBooking() || (question && question->ButtonsVisible()))
    return TScanForm::QueryClose(close);
  AskYesNo(fQuantityEdit->text() + QStringLiteral(" counted, not booked: close anyway?"), [close](bool yes) {
    if (yes && close)
      close();
  });
  return false;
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
  fMsgForm = AskYesNo(text, [this, quantity, nextCode](bool answer) {
    fQuantityEdit->setEnabled(true);
    if (answer)
      BookQuantity(quantity, nextCode);
    else
      // Nothing is booked, and a scanned code is not looked up; the entry
      // is selected, so the next one replaces it.
      DelayedSetFocus(fQuantityEdit);
  });
}
