#include "purchaseorderiteminfoform.h"
#include "ui_purchaseorderiteminfoform.h"

#include "linefields.h"

#include "shell/editbehaviour.h"
#include "shell/regional.h"
#include "screens/productinfoform.h"
#include "screens/subscriptions.h"
#include "settings/config.h"
#include "events/uiqueue.h"
#include "shell/delayed.h"
#include "values/earithmeticerror.h"
#include "web/iwebmobileclient.h"
#include "web/webpurchaseorderline.h"

#include <QLabel>
#include <QLineEdit>

TPurchaseOrderItemInfoForm::TPurchaseOrderItemInfoForm(QWidget *owner, qint32 purchOrdNo,
                                                       std::shared_ptr<TWebPurchaseOrderLine> line,
                                                       const TWebProduct &product)
  : TScanForm(owner)
  , ui(std::make_unique<Ui::TPurchaseOrderItemInfoForm>())
  , fPurchOrdNo(purchOrdNo)
  , fLine(std::move(line))
  , fStockCode(product.StockCode)
{
  ui->setupUi(this);
  TEditBehaviour::SetKeyboard(ui->UnitQtyEdit, TKeyboardKind::DecimalNumberPad);
  TEditBehaviour::Attach(ui->UnitQtyEdit)
    ->OnEnter(this, &TPurchaseOrderItemInfoForm::EditSelectAll)
    ->OnKeyUp(this, &TPurchaseOrderItemInfoForm::UnitQtyEditKeyUp);
  CreateLayers(ui->SubLayout);
  fLayers->Add(new TProductInfoForm(this, product));
  FormCreate();
}

TPurchaseOrderItemInfoForm::~TPurchaseOrderItemInfoForm()
{
  FormDestroy();
}

QLineEdit *TPurchaseOrderItemInfoForm::UnitQtyEdit() const
{
  return ui->UnitQtyEdit;
}

QLabel *TPurchaseOrderItemInfoForm::PreviousLabel() const
{
  return ui->PreviousLabel;
}

QLabel *TPurchaseOrderItemInfoForm::OrderedLabel() const
{
  return ui->OrderedLabel;
}

QLabel *TPurchaseOrderItemInfoForm::PackQtyLabel() const
{
  return ui->PackQtyLabel;
}

QLabel *TPurchaseOrderItemInfoForm::PacksPreviewLabel() const
{
  return ui->PacksPreviewLabel;
}

TCurrency TPurchaseOrderItemInfoForm::Packs(TCurrency units, TCurrency packQty)
{
  return TCurrency::Divide(units, packQty);
}

void TPurchaseOrderItemInfoForm::UnitQtyEdited()
{
  // The reading a booking would take, converted as the booking converts it.
  QString preview;
  const TQuantityEntry::TReading reading = TQuantityEntry::Read(ui->UnitQtyEdit->text());
  if (reading.Verdict == TQuantityEntry::TVerdict::Book && !fLine->PackQty.IsZero()) {
    try {
      const TCurrency packs = Packs(reading.Quantity, fLine->PackQty);
      preview = QStringLiteral("= ") + TRegional::Number(packs) +
        (packs == TCurrency::FromInt(1) ? QStringLiteral(" pack") : QStringLiteral(" packs"));
    } catch (const EArithmeticError &) {
      // No packs to show: the booking would refuse it as well.
    }
  }
  ui->PacksPreviewLabel->setText(preview);
}

void TPurchaseOrderItemInfoForm::FormCreate()
{
  fBusyEventSubscription = Subscribe(&TPurchaseOrderItemInfoForm::BusyEvent);
  fQuantityEventSubscription = Subscribe(&TPurchaseOrderItemInfoForm::QuantityEvent);
  fErrorEventSubscription = Subscribe(&TPurchaseOrderItemInfoForm::ErrorEvent);

  // In units: packs times the pack size.
  const TCurrency packQty = fLine->PackQty;
  ui->OrderedLabel->setText(TRegional::Number(fLine->Qty * packQty));
  ui->PackQtyLabel->setText(TRegional::Number(packQty));
  ui->PreviousLabel->setText(TRegional::Number((TLineFields::Delivery(*fLine) + fLine->Delivered) * packQty));
  connect(ui->UnitQtyEdit, &QLineEdit::textChanged, this, [this] { TUiQueue::Guard([this] { UnitQtyEdited(); }); });
  UnitQtyEdited();

  FillCount(ui->UnitQtyEdit);
  DelayedSetFocus(ui->UnitQtyEdit);
}

void TPurchaseOrderItemInfoForm::FormDestroy()
{
  EndSubscriptions({&fBusyEventSubscription, &fQuantityEventSubscription, &fErrorEventSubscription});
  FreeLayers();
}

void TPurchaseOrderItemInfoForm::UnitQtyEditKeyUp(QObject *, quint16 &key, QChar &, Qt::KeyboardModifiers)
{
  if (key != vkReturn || IsBooking())
    return;
  switch (fQuantityEntry.Enter(this, ui->UnitQtyEdit->text())) {
  case TQuantityEntry::TVerdict::Invalid:
    ShowWarning(QStringLiteral("Invalid Quantity"));
    DelayedSetFocus(ui->UnitQtyEdit);
    break;
  case TQuantityEntry::TVerdict::Zero: DelayedSetFocus(ui->UnitQtyEdit); break;
  case TQuantityEntry::TVerdict::Book: break;
  }
}

void TPurchaseOrderItemInfoForm::QuantityEvent(const TEventPtr<IQuantityEvent> &event)
{
  if (!IsOwnEvent(*event) || IsBooking())
    return;
  // Too large for a quantity: a product code scanned into the field. One
  // unit is booked and the code, exactly as entered, is looked up next.
  const TQuantityEntry::TReading booking = fQuantityEntry.Take(*event);
  if (booking.Verdict != TQuantityEntry::TVerdict::Book)
    return;
  const TCurrency units = booking.Quantity;
  const QString nextCode = booking.NextCode;

  // Units cannot be turned into packs of nothing: refuse, book nothing.
  if (fLine->PackQty.IsZero()) {
    ShowWarning(QStringLiteral("Pack Quantity Is 0, Cannot Book This Line"));
    DelayedSetFocus(ui->UnitQtyEdit);
    return;
  }

  TCurrency packs;
  TCurrency total;
  try {
    packs = Packs(units, fLine->PackQty);
    total = TLineFields::Delivery(*fLine) + fLine->Delivered + packs;
  } catch (const EArithmeticError &) {
    ShowWarning(QStringLiteral("Invalid Quantity"));
    DelayedSetFocus(ui->UnitQtyEdit);
    return;
  }

  // The field shows the units that are booked (1 for a scanned code).
  ui->UnitQtyEdit->setText(TRegional::Number(units));

  if (total > fLine->Qty) {
    // No further entry while the question is up.
    ui->UnitQtyEdit->setEnabled(false);
    const QString question =
      QStringLiteral("Over Deliver By ") + TRegional::Number(total - fLine->Qty) + QStringLiteral(" Packs, Continue?");
    fMsgForm = fLayers->Add(TMessageForm::YesNo(this, question, [this, packs, nextCode](bool answer) {
      fLayers->Remove(fMsgForm.data());
      if (answer) {
        ui->UnitQtyEdit->setEnabled(true);
        Deliver(packs, nextCode);
      } else {
        // Nothing is booked, and a scanned code is not looked up.
        ui->UnitQtyEdit->setEnabled(true);
        DelayedSetFocus(ui->UnitQtyEdit);
      }
    }));
  } else {
    Deliver(packs, nextCode);
  }
}

void TPurchaseOrderItemInfoForm::Deliver(TCurrency packs, const QString &nextCode)
{
  fLayers->RemoveAll();
  std::shared_ptr<TWebPurchaseOrderLine> line = fLine;  // keeps the line alive until the task ends
  const qint32 purchOrdNo = fPurchOrdNo;
  const QString done = TRegional::Number(packs) +
    (packs == TCurrency::FromInt(1) ? QStringLiteral(" pack of ") : QStringLiteral(" packs of ")) + fStockCode +
    QStringLiteral(" delivered on order ") + QString::number(purchOrdNo) + QStringLiteral(", line ") +
    QString::number(line->Count);
  // The new total is formed and stored inside the server call's lock, so two
  // bookings of one line never send or keep a total that misses the other.
  Book(
    ui->UnitQtyEdit,
    [line, purchOrdNo, packs](IWebMobileClient &client) {
      const TCurrency total = TLineFields::Delivery(*line) + packs;
      client.DeliverPurchaseOrderLine(purchOrdNo, *line, total);
      TLineFields::SetDelivery(*line, total);  // only what the server accepted counts
    },
    [done] { return done; }, nextCode);
}

void TPurchaseOrderItemInfoForm::BusyEvent(const TEventPtr<IBusyEvent> &event)
{
  if (!IsOwnEvent(*event))
    return;
  ShowBookingBusy(event->Value());
}

void TPurchaseOrderItemInfoForm::ErrorEvent(const TEventPtr<IErrorEvent> &event)
{
  if (!IsOwnEvent(*event))
    return;
  ShowError(event->Value());
}
