#include "scannerlinkitemform.h"

#include "screens/productinfoform.h"
#include "shell/editbehaviour.h"
#include "shell/regional.h"
#include "screens/subscriptions.h"
#include "settings/config.h"
#include "shell/delayed.h"
#include "ui_scannerlinkitemform.h"
#include "web/iwebmobileclient.h"
#include "web/webproduct.h"
#include "web/webscanitem.h"

TScannerLinkItemForm::TScannerLinkItemForm(QWidget *owner, const TWebProduct &product)
  : TScanForm(owner)
  , ui(std::make_unique<Ui::TScannerLinkItemForm>())
{
  ui->setupUi(this);
  setWindowTitle(QString());
  CreateLayers(ui->SubLayout);
  fPLUCode = product.PLUCode;
  fProductName = product.StockCode + u' ' + product.Descr_1;
  fLayers->Add(new TProductInfoForm(this, product));

  TEditBehaviour::SetKeyboard(ui->QuantityEdit, TKeyboardKind::DecimalNumberPad);
  TEditBehaviour::Attach(ui->QuantityEdit)
    ->OnEnter(this, &TScannerLinkItemForm::EditSelectAll)
    ->OnKeyUp(this, &TScannerLinkItemForm::QuantityEditKeyUp);
  FormCreate();
}

TScannerLinkItemForm::~TScannerLinkItemForm()
{
  FormDestroy();
}

void TScannerLinkItemForm::FormCreate()
{
  fBusyEventSubscription = Subscribe(&TScannerLinkItemForm::BusyEvent);
  fErrorEventSubscription = Subscribe(&TScannerLinkItemForm::ErrorEvent);
  fQuantityEventSubscription = Subscribe(&TScannerLinkItemForm::QuantityEvent);
  FillCount(ui->QuantityEdit);
  DelayedSetFocus(ui->QuantityEdit);
}

void TScannerLinkItemForm::FormDestroy()
{
  EndSubscriptions({&fErrorEventSubscription, &fQuantityEventSubscription, &fBusyEventSubscription});
  FreeLayers();
}

QLineEdit *TScannerLinkItemForm::QuantityEdit() const
{
  return ui->QuantityEdit;
}

void TScannerLinkItemForm::QuantityEditKeyUp(QObject *, quint16 &key, QChar &, Qt::KeyboardModifiers)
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

void TScannerLinkItemForm::QuantityEvent(const TEventPtr<IQuantityEvent> &event)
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
  // The product card and any warning or error go for good.
  fLayers->RemoveAll();

  const QString pluCode = QString::number(fPLUCode);
  const QString done =
    TRegional::Number(qty) + QStringLiteral(" \u00D7 ") + fProductName + QStringLiteral(" added to the scanner list");
  Book(
    ui->QuantityEdit,
    [pluCode, qty](IWebMobileClient &client) {
      TWebScanItem item;
      item.Qty = qty;
      client.PutScannerLink(Config().UserCode(), pluCode, item);
    },
    [done] { return done; }, booking.NextCode);
}

void TScannerLinkItemForm::BusyEvent(const TEventPtr<IBusyEvent> &event)
{
  if (!IsOwnEvent(*event))
    return;
  ShowBookingBusy(event->Value());
}

void TScannerLinkItemForm::ErrorEvent(const TEventPtr<IErrorEvent> &event)
{
  if (!IsOwnEvent(*event))
    return;
  ShowError(event->Value());
}
