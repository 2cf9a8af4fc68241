#include "locatestockitemqtyform.h"

#include "shell/editbehaviour.h"
#include "shell/regional.h"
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
  fBusyEventSubscription = Subscribe(&TLocateStockItemQtyForm::BusyEvent);
  fQuantityEventSubscription = Subscribe(&TLocateStockItemQtyForm::QuantityEvent);
  fErrorEventSubscription = Subscribe(&TLocateStockItemQtyForm::ErrorEvent);
  FillCount(ui->QuantityEdit);
  DelayedSetFocus(ui->QuantityEdit);
}

void TLocateStockItemQtyForm::FormDestroy()
{
  EndSubscriptions({&fBusyEventSubscription, &fQuantityEventSubscription, &fErrorEventSubscription});
  FreeLayers();
}

QLineEdit *TLocateStockItemQtyForm::QuantityEdit() const
{
  return ui->QuantityEdit;
}

void TLocateStockItemQtyForm::QuantityEditKeyUp(QObject *, quint16 &key, QChar &, Qt::KeyboardModifiers)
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

void TLocateStockItemQtyForm::QuantityEvent(const TEventPtr<IQuantityEvent> &event)
{
  if (!IsOwnEvent(*event) || IsBooking())
    return;

  // Above the maximum: a product code scanned into the field. This product
  // is booked once and that code is looked up next.
  const TQuantityEntry::TReading booking = fQuantityEntry.Take(*event);
  if (booking.Verdict != TQuantityEntry::TVerdict::Book)
    return;
  const TCurrency qty = booking.Quantity;
  ui->QuantityEdit->setText(TRegional::Number(qty));
  fLayers->RemoveAll();

  const TWebProduct &product = fProductEvent->Value();
  const qint32 pluCode = product.PLUCode;
  const QString location = fLocation;
  const TInFunc inFunc = fInFunc;
  const QString what = TRegional::Number(qty) + QStringLiteral(" \u00D7 ") + product.StockCode + u' ' + product.Descr_1;
  auto in = std::make_shared<std::atomic<bool>>(true);
  Book(
    ui->QuantityEdit,
    [pluCode, location, inFunc, qty, in](IWebMobileClient &client) {
      // The direction chosen when the booking starts, not when the card opened.
      in->store(inFunc());
      const TCurrency booked = in->load() ? qty : -qty;
      client.PutStockLocation(pluCode, booked, location);
    },
    [what, location, in] {
      return QStringLiteral("Booked ") + what + (in->load() ? QStringLiteral(" IN to ") : QStringLiteral(" OUT of ")) +
        location;
    },
    booking.NextCode);
}

void TLocateStockItemQtyForm::BusyEvent(const TEventPtr<IBusyEvent> &event)
{
  if (!IsOwnEvent(*event))
    return;
  ShowBookingBusy(event->Value());
}

void TLocateStockItemQtyForm::ErrorEvent(const TEventPtr<IErrorEvent> &event)
{
  if (!IsOwnEvent(*event))
    return;
  ShowError(event->Value());
}
