#include "labelprintingitemform.h"

#include "shell/editbehaviour.h"
#include "screens/enterednumber.h"
#include "screens/quantityentry.h"
#include "shell/messageform.h"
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
  , fProduct(fProductEvent->Value())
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
                                                              TRequest &request) const
{
  using TKind = TQuantityEntry::TKind;
  using TVerdict = TQuantityEntry::TVerdict;
  const TQuantityEntry::TReading count = TQuantityEntry::Read(quantityText, TKind::Whole);
  if (count.Verdict != TVerdict::Book)
    return {ui->QuantityEdit, TQuantityEntry::Warning(count.Verdict, TKind::Whole)};
  const TQuantityEntry::TReading price = TQuantityEntry::Read(priceText, TKind::Price);
  if (price.Verdict == TVerdict::Invalid)
    return {ui->PriceEdit, TQuantityEntry::Warning(price.Verdict, TKind::Price)};

  request.Quantity = static_cast<qint32>(count.Quantity.Trunc());
  request.NextCode = count.NextCode;
  if (!request.NextCode.isEmpty()) {
    // A product code in the count field: one label, the price as entered
    // when it is one.
    request.Price = price.Verdict == TVerdict::Book && price.NextCode.isEmpty() ? price.Quantity : TCurrency();
    return {};
  }
  if (price.Verdict != TVerdict::Book)
    return {ui->PriceEdit, TQuantityEntry::Warning(price.Verdict, TKind::Price)};
  // A product code in the price field: no price for these labels, and the
  // code is looked up next.
  request.Price = price.Quantity;
  request.NextCode = price.NextCode;
  return {};
}

void TLabelPrintingItemForm::QuantityEditKeyUp(QObject *sender, const TEntry &entry)
{
  if (IsBooking())
    return;
  QLineEdit *field = sender == ui->PriceEdit ? ui->PriceEdit : ui->QuantityEdit;
  if (entry.Kind == TEntryKind::Scanned) {
    Scanned(field, entry);
    return;
  }

  TRequest request;
  if (const TRefusal refusal = Read(ui->QuantityEdit->text(), ui->PriceEdit->text(), request); refusal.Field) {
    if (!refusal.Warning.isEmpty())
      ShowWarning(refusal.Warning);
    DelayedSetFocus(refusal.Field);
    return;
  }
  Post(field, request);
}

void TLabelPrintingItemForm::Scanned(QLineEdit *field, const TEntry &entry)
{
  using TAction = TQuantityEntry::TScan::TAction;
  const QString before = TEditBehaviour::Of(field)->TextBefore();
  const QString countHeld = field == ui->QuantityEdit ? before : ui->QuantityEdit->text();
  const QString priceHeld = field == ui->PriceEdit ? before : ui->PriceEdit->text();
  // The scan is never the field's number: the field as it was.
  field->setText(before);

  const TQuantityEntry::TScan scan = TQuantityEntry::Scan(countHeld, entry, fProduct, TQuantityEntry::TKind::Whole);
  if (scan.Action == TAction::Add) {
    // Each scan of this product is one more label.
    fCounting = true;
    ShowCounted(ui->QuantityEdit, QString::number(scan.Total.Trunc()));
    DelayedSetFocus(ui->QuantityEdit);
    return;
  }
  TRequest request;
  TRefusal refusal{field, scan.Warning};
  if (scan.Action == TAction::Book) {
    // What the fields held is sent, the scan is the next product.
    refusal = Read(countHeld, priceHeld, request);
    // A count that is a code itself the scan has refused already: a code
    // here was in the price field, where it is no price.
    if (!refusal.Field && !request.NextCode.isEmpty())
      refusal = {ui->PriceEdit,
                 TQuantityEntry::Warning(TQuantityEntry::TVerdict::Invalid, TQuantityEntry::TKind::Price)};
  }
  if (refusal.Field) {
    field->selectAll();
    ShowWarning(refusal.Warning);
    DelayedSetFocus(refusal.Field);
    return;
  }
  request.NextCode = scan.Held.NextCode;
  HandOnScan(scan.Code);
  Post(field, request);
}

void TLabelPrintingItemForm::Post(QLineEdit *field, const TRequest &request)
{
  auto event = std::make_shared<TLabelPrintEvent>(this, request.Quantity, request.Price);
  fEntered.insert_or_assign(event.get(), TPending{request, field});
  Bus().Post<ILabelPrintEvent>(std::move(event));
}

bool TLabelPrintingItemForm::QueryClose(const std::function<void()> &close)
{
  const auto *question = qobject_cast<TMessageForm *>(fLayers->GetLayer());
  if (!fCounting || IsBooking() || (question && question->ButtonsVisible()))
    return TScanForm::QueryClose(close);
  AskYesNo(ui->QuantityEdit->text() + QStringLiteral(" counted, not booked: close anyway?"), [close](bool yes) {
    if (yes && close)
      close();
  });
  return false;
}

void TLabelPrintingItemForm::LabelPrintEvent(const TEventPtr<ILabelPrintEvent> &event)
{
  if (!IsOwnEvent(*event) || IsBooking())
    return;

  TPending entry{{}, ui->QuantityEdit};
  if (auto it = fEntered.find(event.get()); it != fEntered.end()) {
    entry = it->second;
    fEntered.erase(it);
  } else if (Read(QString::number(event->Quantity()), TRegional::Number(event->Price()), entry.Request).Field) {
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

  fCounting = false;
  NotCounting(ui->QuantityEdit);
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
