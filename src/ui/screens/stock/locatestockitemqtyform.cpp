#include "locatestockitemqtyform.h"

#include "screens/editbehaviour.h"
#include "screens/regional.h"
#include "screens/scanworker.h"
#include "screens/subscriptions.h"
#include "settings/config.h"
#include "shell/delayed.h"
#include "ui_locatestockitemqtyform.h"
#include "web/iwebmobileclient.h"
#include "web/webproduct.h"

TLocateStockItemQtyForm::TLocateStockItemQtyForm(QWidget *owner, TEventPtr<IProductEvent> productEvent,
                                                 const QString &location, TInFunc inFunc)
  : TScanForm(owner)
  , ui(std::make_unique<Ui::TLocateStockItemQtyForm>())
  , fProductEvent(std::move(productEvent))
  , fLocation(location)
  , fInFunc(std::move(inFunc))
{
  ui->setupUi(this);
  setWindowTitle(QString());
  TEditBehaviour::SetKeyboard(ui->QuantityEdit, TKeyboardKind::DecimalNumberPad);
  TEditBehaviour::Attach(ui->QuantityEdit)
    ->OnEnter(this, &TLocateStockItemQtyForm::EditSelectAll)
    ->OnKeyUp(this, &TLocateStockItemQtyForm::QuantityEditKeyUp);
  FormCreate();
}

TLocateStockItemQtyForm::~TLocateStockItemQtyForm()
{
  FormDestroy();
}

void TLocateStockItemQtyForm::FormCreate()
{
  CreateLayers(ui->SubLayout);
  fQuantityEventSubscription = Subscribe(&TLocateStockItemQtyForm::QuantityEvent);
  fErrorEventSubscription = Subscribe(&TLocateStockItemQtyForm::ErrorEvent);
  DelayedSetFocus(ui->QuantityEdit);
}

void TLocateStockItemQtyForm::FormDestroy()
{
  EndSubscriptions({&fQuantityEventSubscription, &fErrorEventSubscription});
  FreeLayers();
}

QLineEdit *TLocateStockItemQtyForm::QuantityEdit() const
{
  return ui->QuantityEdit;
}

void TLocateStockItemQtyForm::QuantityEditKeyUp(QObject *, quint16 &key, QChar &, Qt::KeyboardModifiers)
{
  if (key != vkReturn)
    return;
  switch (fQuantityEntry.Enter(this, ui->QuantityEdit->text())) {
  case TQuantityEntry::TVerdict::Invalid:
    ShowWarning(QStringLiteral("Invalid Quantity"));
    DelayedSetFocus(ui->QuantityEdit);
    break;
  case TQuantityEntry::TVerdict::Zero:
    DelayedSetFocus(ui->QuantityEdit);
    break;
  case TQuantityEntry::TVerdict::Posted:
    break;
  }
}

void TLocateStockItemQtyForm::QuantityEvent(const TEventPtr<IQuantityEvent> &event)
{
  if (!IsOwnEvent(*event))
    return;

  // Above the maximum: a product code scanned into the field. This product
  // is booked once and that code is looked up next.
  const TQuantityEntry::TBooking booking = fQuantityEntry.Take(*event);
  const TCurrency qty = booking.Quantity;
  const QString nextCode = booking.NextCode;
  ui->QuantityEdit->setText(TRegional::Number(qty));
  fLayers->RemoveAll();

  const qint32 pluCode = fProductEvent->Value().PLUCode;
  const QString location = fLocation;
  const TInFunc inFunc = fInFunc;
  TScanWorker::Record(
    this,
    [pluCode, location, inFunc, qty](IWebMobileClient &client) {
      // The direction chosen when the booking starts, not when the card opened.
      const TCurrency booked = inFunc() ? qty : -qty;
      client.PutStockLocation(pluCode, booked, location);
    },
    nextCode);
}

void TLocateStockItemQtyForm::ErrorEvent(const TEventPtr<IErrorEvent> &event)
{
  if (!IsOwnEvent(*event))
    return;
  ShowError(event->Value());
  // The field kept the focus through the failed booking, so nothing selected
  // its text again: without this the next scan would be appended to the
  // quantity instead of replacing it.
  DelayedSetFocus(ui->QuantityEdit);
}
