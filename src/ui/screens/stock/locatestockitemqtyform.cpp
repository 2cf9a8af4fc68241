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
  const TEnteredNumber entry = TEnteredNumber::Decimal(ui->QuantityEdit->text());
  // A number too large to hold is only usable as the next product code, that
  // is when the settings refuse it as a quantity.
  if (!entry.IsNumber() || (!entry.InRange() && Config().IsValidQty(entry.Value()))) {
    ShowWarning(QStringLiteral("Invalid Quantity"));
    DelayedSetFocus(ui->QuantityEdit);
  } else if (entry.IsZero()) {
    DelayedSetFocus(ui->QuantityEdit);
  } else {
    auto event = std::make_shared<TQuantityEvent>(this, entry.Value());
    fEntered.insert_or_assign(event.get(), entry);
    Bus().Post<IQuantityEvent>(std::move(event));
  }
}

void TLocateStockItemQtyForm::QuantityEvent(const TEventPtr<IQuantityEvent> &event)
{
  if (!IsOwnEvent(*event))
    return;

  TEnteredNumber entry = TEnteredNumber::Decimal(TRegional::Number(event->Value()));
  if (auto it = fEntered.find(event.get()); it != fEntered.end()) {
    entry = it->second;
    fEntered.erase(it);
  }

  TCurrency qty = event->Value();
  QString nextCode;
  if (!Config().IsValidQty(qty)) {
    // Above the maximum: a product code scanned into the field. This product
    // is booked once and the code, exactly as entered, is looked up next.
    nextCode = entry.NextProductCode();
    qty = TCurrency::FromInt(1);
  }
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
