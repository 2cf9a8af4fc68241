#include "labelprintingitemform.h"

#include "screens/editbehaviour.h"
#include "screens/nextproductcode.h"
#include "screens/regional.h"
#include "screens/scanworker.h"
#include "screens/subscriptions.h"
#include "settings/config.h"
#include "shell/delayed.h"
#include "ui_labelprintingitemform.h"
#include "web/iwebmobileclient.h"
#include "web/webproduct.h"

TLabelPrintingItemForm::TLabelPrintingItemForm(QWidget *owner, TEventPtr<IProductEvent> productEvent,
                                               qint32 previousQuantity)
  : TScanForm(owner)
  , ui(std::make_unique<Ui::TLabelPrintingItemForm>())
  , fProductEvent(std::move(productEvent))
{
  ui->setupUi(this);
  setWindowTitle(QString());

  const TWebProduct &product = fProductEvent->Value();
  ui->CurrentQuantityLabel->setText(QString::number(previousQuantity));
  ui->StockCodeLabel->setText(product.StockCode);
  ui->StockLevelLabel->setText(TRegional::Number(product.BranchStockLevel(Config().BranchCode())));
  ui->Descr1Label->setText(product.Descr_1);
  ui->Descr2Label->setText(product.Descr_2);

  TEditBehaviour::SetKeyboard(ui->QuantityEdit, TKeyboardKind::NumberPad);
  TEditBehaviour::SetKeyboard(ui->PriceEdit, TKeyboardKind::DecimalNumberPad);
  for (QLineEdit *edit : {ui->QuantityEdit, ui->PriceEdit}) {
    TEditBehaviour::ForceUpperCase(edit);
    TEditBehaviour::Attach(edit)
      ->OnEnter(this, &TLabelPrintingItemForm::EditSelectAll)
      ->OnKeyUp(this, &TLabelPrintingItemForm::QuantityEditKeyUp);
  }
  FormCreate();
}

TLabelPrintingItemForm::~TLabelPrintingItemForm()
{
  FormDestroy();
}

void TLabelPrintingItemForm::FormCreate()
{
  CreateLayers(ui->SubLayout);
  fLabelPrintEventSubscription = Subscribe(&TLabelPrintingItemForm::LabelPrintEvent);
  fErrorEventSubscription = Subscribe(&TLabelPrintingItemForm::ErrorEvent);
  DelayedSetFocus(ui->QuantityEdit);
}

void TLabelPrintingItemForm::FormDestroy()
{
  EndSubscriptions({&fLabelPrintEventSubscription, &fErrorEventSubscription});
  FreeLayers();
}

QLineEdit *TLabelPrintingItemForm::QuantityEdit() const { return ui->QuantityEdit; }
QLineEdit *TLabelPrintingItemForm::PriceEdit() const { return ui->PriceEdit; }
QLabel *TLabelPrintingItemForm::CurrentQuantityLabel() const { return ui->CurrentQuantityLabel; }
QLabel *TLabelPrintingItemForm::StockLevelLabel() const { return ui->StockLevelLabel; }
QLabel *TLabelPrintingItemForm::StockCodeLabel() const { return ui->StockCodeLabel; }
QLabel *TLabelPrintingItemForm::Descr1Label() const { return ui->Descr1Label; }
QLabel *TLabelPrintingItemForm::Descr2Label() const { return ui->Descr2Label; }

void TLabelPrintingItemForm::QuantityEditKeyUp(QObject *, quint16 &key, QChar &, Qt::KeyboardModifiers)
{
  if (key != vkReturn)
    return;

  const TEnteredNumber quantity = TEnteredNumber::Whole(ui->QuantityEdit->text());
  // A count too large for 32 bits is only usable as the next product code,
  // that is when the settings refuse it as a quantity.
  if (!quantity.IsNumber() || (!quantity.InRange() && Config().IsValidQty(quantity.Value()))) {
    ShowWarning(QStringLiteral("Invalid Quantity"));
    DelayedSetFocus(ui->QuantityEdit);
    return;
  }
  if (quantity.IsZero()) {
    DelayedSetFocus(ui->QuantityEdit);
    return;
  }

  const QString priceText = ui->PriceEdit->text();
  const TEnteredNumber price = TEnteredNumber::Decimal(priceText.trimmed().isEmpty() ? QStringLiteral("0") : priceText);
  if (!price.IsNumber()) {
    ShowWarning(QStringLiteral("Invalid Price"));
    DelayedSetFocus(ui->PriceEdit);
    return;
  }

  auto event = std::make_shared<TLabelPrintEvent>(this, quantity.WholeValue(), price.Value());
  fEntered.insert_or_assign(event.get(), TEntry{quantity, price});
  Bus().Post<ILabelPrintEvent>(std::move(event));
}

void TLabelPrintingItemForm::LabelPrintEvent(const TEventPtr<ILabelPrintEvent> &event)
{
  if (!IsOwnEvent(*event))
    return;

  TEntry entry{TEnteredNumber::Whole(QString::number(event->Quantity())),
               TEnteredNumber::Decimal(TRegional::Number(event->Price()))};
  if (auto it = fEntered.find(event.get()); it != fEntered.end()) {
    entry = it->second;
    fEntered.erase(it);
  }

  qint32 qty = event->Quantity();
  TCurrency price = event->Price();
  QString nextCode;
  if (Config().IsValidQty(entry.Quantity.Value())) {
    if (!Config().IsValidPrice(price)) {
      // A product code scanned into the price field: no price for these
      // labels, and the code is looked up next.
      nextCode = entry.Price.NextProductCode();
      price = TCurrency();
    }
  } else {
    // A product code scanned into the quantity field: one label, the price
    // as entered (untested), and the code is looked up next. A price too
    // large to hold cannot be sent: none then.
    nextCode = entry.Quantity.NextProductCode();
    qty = 1;
    if (!entry.Price.InRange())
      price = TCurrency();
  }
  ui->QuantityEdit->setText(QString::number(qty));
  ui->PriceEdit->setText(TRegional::Number(price));
  fLayers->RemoveAll();

  const qint32 pluCode = fProductEvent->Value().PLUCode;
  TScanWorker::Record(
    this,
    [pluCode, qty, price](IWebMobileClient &client) {
      client.PostLabelPrint(Config().UserCode(), pluCode, qty, price);
    },
    nextCode);
}

void TLabelPrintingItemForm::ErrorEvent(const TEventPtr<IErrorEvent> &event)
{
  if (!IsOwnEvent(*event))
    return;
  ShowError(event->Value());
}
