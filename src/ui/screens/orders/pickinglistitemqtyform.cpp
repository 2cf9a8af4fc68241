#include "pickinglistitemqtyform.h"
#include "ui_pickinglistitemqtyform.h"

#include "linefields.h"
#include "pickinglistitemform.h"

#include "shell/editbehaviour.h"
#include "shell/regional.h"
#include "screens/subscriptions.h"
#include "settings/config.h"
#include "shell/delayed.h"
#include "web/iwebmobileclient.h"
#include "web/webpickinglistline.h"

#include <QLineEdit>

TPickingListItemQtyForm::TPickingListItemQtyForm(QWidget *owner, qint32 pickNo,
                                                 std::shared_ptr<TWebPickingListLine> line, const QString &location)
  : TScanForm(owner)
  , ui(std::make_unique<Ui::TPickingListItemQtyForm>())
  , fPickNo(pickNo)
  , fLine(std::move(line))
  , fLocation(location)
{
  ui->setupUi(this);
  FormCreate();
}

TPickingListItemQtyForm::~TPickingListItemQtyForm()
{
  FormDestroy();
}

QLineEdit *TPickingListItemQtyForm::QuantityEdit() const
{
  return ui->QuantityEdit;
}

void TPickingListItemQtyForm::FormCreate()
{
  CreateLayers(ui->SubLayout);
  TEditBehaviour::SetKeyboard(ui->QuantityEdit, TKeyboardKind::DecimalNumberPad);
  TEditBehaviour::Attach(ui->QuantityEdit)
    ->OnEnter<TScanForm>(this, &TScanForm::EditSelectAll)
    ->OnKeyUp(this, &TPickingListItemQtyForm::QuantityEditKeyUp);

  fBusyEventSubscription = Subscribe(&TPickingListItemQtyForm::BusyEvent);
  fQuantityEventSubscription = Subscribe(&TPickingListItemQtyForm::QuantityEvent);
  fErrorEventSubscription = Subscribe(&TPickingListItemQtyForm::ErrorEvent);

  FillCount(ui->QuantityEdit);
  DelayedSetFocus(ui->QuantityEdit);
}

void TPickingListItemQtyForm::FormDestroy()
{
  EndSubscriptions({&fBusyEventSubscription, &fQuantityEventSubscription, &fErrorEventSubscription});
  FreeLayers();
}

void TPickingListItemQtyForm::QuantityEditKeyUp(QObject *, quint16 &key, QChar &, Qt::KeyboardModifiers)
{
  if (key != vkReturn || IsBooking())
    return;
  switch (fQuantityEntry.Enter(this, ui->QuantityEdit->text())) {
  case TQuantityEntry::TVerdict::Invalid:
    ShowWarning(QStringLiteral("Invalid Quantity"));
    DelayedSetFocus(ui->QuantityEdit);
    break;
  case TQuantityEntry::TVerdict::Zero: DelayedSetFocus(ui->QuantityEdit); break;
  case TQuantityEntry::TVerdict::Book: break;
  }
}

void TPickingListItemQtyForm::QuantityEvent(const TEventPtr<IQuantityEvent> &event)
{
  if (!IsOwnEvent(*event) || IsBooking())
    return;

  // Too large to be a quantity: a product code scanned into the field. The
  // line gets 1 and the code, exactly as typed, is looked up next.
  const TQuantityEntry::TReading booking = fQuantityEntry.Take(*event);
  if (booking.Verdict != TQuantityEntry::TVerdict::Book)
    return;
  const TCurrency qty = booking.Quantity;
  ui->QuantityEdit->setText(TRegional::Number(qty));
  fLayers->RemoveAll();

  std::shared_ptr<TWebPickingListLine> line = fLine;  // keeps the line alive until the task ends
  const qint32 pickNo = fPickNo;
  const qint32 pluCode = line->PLUCode;
  const QString location = fLocation;
  // The product scan screen that opened this card (through the location
  // card) knows the product's stock code and the rest of the list.
  QPointer<TPickingListItemForm> list;
  for (QObject *owner = parent(); owner && !list; owner = owner->parent())
    list = qobject_cast<TPickingListItemForm *>(owner);
  Book(
    ui->QuantityEdit,
    [line, pickNo, pluCode, qty, location](IWebMobileClient &client) {
      client.DeliverPickingListLine(pickNo, pluCode, qty, location);
      // Only a recording the server accepted counts.
      TLineFields::AddPicked(*line, qty);
    },
    [list, pluCode, qty, location] {
      QString text = QStringLiteral("Picked ") + TRegional::Number(qty) + QStringLiteral(" \u00D7 ") +
        (list ? list->StockCode(pluCode) : QString::number(pluCode)) + QStringLiteral(" at ") + location;
      if (list) {
        const int left = list->LinesToGo();
        text += QStringLiteral(" \u2014 ") +
          (left == 0     ? QStringLiteral("all lines picked")
             : left == 1 ? QStringLiteral("1 line to go")
                         : QString::number(left) + QStringLiteral(" lines to go"));
      }
      return text;
    },
    booking.NextCode);
}

void TPickingListItemQtyForm::BusyEvent(const TEventPtr<IBusyEvent> &event)
{
  if (!IsOwnEvent(*event))
    return;
  ShowBookingBusy(event->Value());
}

void TPickingListItemQtyForm::ErrorEvent(const TEventPtr<IErrorEvent> &event)
{
  if (!IsOwnEvent(*event))
    return;
  ShowError(event->Value());
}
