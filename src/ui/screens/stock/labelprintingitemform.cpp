#include "labelprintingitemform.h"

#include "shell/editbehaviour.h"
#include "screens/enterednumber.h"
#include "screens/quantityentry.h"
#include "shell/regional.h"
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
  , fPreviousQuantity(previousQuantity)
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
  ScanLabel().FillPrice(ui->PriceEdit);
  ScanLabel().FillCount(ui->QuantityEdit);
  DelayedSetFocus(ui->QuantityEdit);
}

QLineEdit *TLabelPrintingItemForm::QuantityEdit() const
{
  return ui->QuantityEdit;
}
QLineEdit *TLabelPrintingItemForm::PriceEdit() const
{
  return ui->PriceEdit;
}
QLabel *TLabelPrintingItemForm::CurrentQuantityLabel() const
{
  return ui->CurrentQuantityLabel;
}
QLabel *TLabelPrintingItemForm::StockLevelLabel() const
{
  return ui->StockLevelLabel;
}
QLabel *TLabelPrintingItemForm::StockCodeLabel() const
{
  return ui->StockCodeLabel;
}
QLabel *TLabelPrintingItemForm::Descr1Label() const
{
  return ui->Descr1Label;
}
QLabel *TLabelPrintingItemForm::Descr2Label() const
{
  return ui->Descr2Label;
}

TLabelPrintingItemForm::TRefusal TLabelPrintingItemForm::Read(const QString &quantityText, const QString &priceText,
                                                              TRequest &request)
{
  const TQuantityEntry::TReading quantity = TQuantityEntry::Read(quantityText, TQuantityEntry::TKind::Whole);
  if (quantity.Verdict == TQuantityEntry::TVerdict::Invalid)
    return TRefusal::InvalidQuantity;
  if (quantity.Verdict == TQuantityEntry::TVerdict::Zero)
    return TRefusal::ZeroQuantity;

  const TEnteredNumber price = TEnteredNumber::Decimal(priceText.trimmed().isEmpty() ? QStringLiteral("0") : priceText);
  if (!price.IsNumber())
    return TRefusal::InvalidPrice;

  request.Quantity = static_cast<qint32>(quantity.Quantity.Trunc());
  request.Price = price.Value();
  request.NextCode = quantity.NextCode;
  if (!request.NextCode.isEmpty()) {
    // A product code scanned into the quantity field: one label, the price
    // as entered (untested); a price too large to hold cannot be sent, none
    // then.
    if (!price.InRange())
      request.Price = TCurrency();
  } else if (!Config().IsValidPrice(request.Price)) {
    // A product code scanned into the price field: no price for these
    // labels, and the code is looked up next.
    request.NextCode = price.NextProductCode();
    request.Price = TCurrency();
  }
  return TRefusal::None;
}

void TLabelPrintingItemForm::QuantityEditKeyUp(QObject *sender, quint16 &key, QChar &, Qt::KeyboardModifiers)
{
  if (key != vkReturn || IsBooking())
    return;

  TRequest request;
  switch (Read(ui->QuantityEdit->text(), ui->PriceEdit->text(), request)) {
  case TRefusal::InvalidQuantity:
    ShowWarning(QStringLiteral("Invalid Quantity"));
    DelayedSetFocus(ui->QuantityEdit);
    return;
  case TRefusal::ZeroQuantity: DelayedSetFocus(ui->QuantityEdit); return;
  case TRefusal::InvalidPrice:
    ShowWarning(QStringLiteral("Invalid Price"));
    DelayedSetFocus(ui->PriceEdit);
    return;
  case TRefusal::None: break;
  }

  QLineEdit *field = sender == ui->PriceEdit ? ui->PriceEdit : ui->QuantityEdit;
  auto event = std::make_shared<TLabelPrintEvent>(this, request.Quantity, request.Price);
  fEntered.insert_or_assign(event.get(), TPending{request, field});
  Bus().Post<ILabelPrintEvent>(std::move(event));
}

void TLabelPrintingItemForm::LabelPrintEvent(const TEventPtr<ILabelPrintEvent> &event)
{
  if (!IsOwnEvent(*event) || IsBooking())
    return;

  TPending entry{{}, ui->QuantityEdit};
  if (auto it = fEntered.find(event.get()); it != fEntered.end()) {
    entry = it->second;
    fEntered.erase(it);
  } else if (Read(QString::number(event->Quantity()), TRegional::Number(event->Price()), entry.Request) !=
             TRefusal::None) {
    // Not from this card's fields: its values written out stand for the text.
    return;
  }

  // Offline: the card stays as it is, its fields as typed.
  if (RefuseBookingOffline(entry.Field))
    return;
  const qint32 qty = entry.Request.Quantity;
  const TCurrency price = entry.Request.Price;
  ui->QuantityEdit->setText(QString::number(qty));
  ui->PriceEdit->setText(TRegional::Number(price));
  fLayers->RemoveAll();

  const qint32 pluCode = fProductEvent->Value().PLUCode;
  const QString done = QString::number(qty) + (qty == 1 ? QStringLiteral(" label") : QStringLiteral(" labels")) +
    QStringLiteral(" queued for ") + fProductEvent->Value().StockCode;
  using TFigures = TBookingRecord::TLabelRequest;
  Book(entry.Field,
       {TFigures{QString(), pluCode, qty, price, fPreviousQuantity},
        [pluCode, qty, price](IWebMobileClient &client, TBookingRecord &record) {
          const QString userCode = Config().UserCode();
          record.UpdateFigures<TFigures>([&](TFigures &figures) { figures.UserCode = userCode; });
          client.PostLabelPrint(userCode, pluCode, qty, price);
        },
        [done](const TBookingRecord &) { return done; }},
       entry.Request.NextCode);
}
