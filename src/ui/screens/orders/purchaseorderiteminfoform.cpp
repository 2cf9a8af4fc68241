#include "purchaseorderiteminfoform.h"
#include "ui_purchaseorderiteminfoform.h"

#include "events/uiqueue.h"
#include "screens/productinfoform.h"
#include "shell/delayed.h"
#include "shell/regional.h"
#include "values/earithmeticerror.h"
#include "web/iwebmobileclient.h"
#include "web/webpurchaseorderline.h"

#include <QLabel>
#include <QLineEdit>

TPurchaseOrderItemInfoForm::TPurchaseOrderItemInfoForm(QWidget *owner, std::shared_ptr<TOrderLedger> ledger, int line,
                                                       const TWebProduct &product)
  : TQuantityCardForm(owner)
  , ui(std::make_unique<Ui::TPurchaseOrderItemInfoForm>())
  , fLedger(std::move(ledger))
  , fLine(line)
  , fStockCode(product.StockCode)
{
  ui->setupUi(this);
  CreateLayers(ui->SubLayout);
  fLayers->Add(new TProductInfoForm(this, product));

  ShowFigures();
  // The order fetched again (after an outage) shows here as well.
  fLedger->OnRefreshed(this, [this] { ShowFigures(); });
  connect(ui->UnitQtyEdit, &QLineEdit::textChanged, this, [this] { TUiQueue::Guard([this] { UnitQtyEdited(); }); });
  CreateQuantityCard(ui->UnitQtyEdit, TProductCodes(product));
}

void TPurchaseOrderItemInfoForm::ShowFigures()
{
  // In units: packs times the pack size.
  const TCurrency packQty = Line().PackQty;
  ui->OrderedLabel->setText(TRegional::Number(Line().Qty * packQty));
  ui->PackQtyLabel->setText(TRegional::Number(packQty));
  ui->PreviousLabel->setText(TRegional::Number((fLedger->Total(fLine) + Line().Delivered) * packQty));
  UnitQtyEdited();
}

TPurchaseOrderItemInfoForm::~TPurchaseOrderItemInfoForm()
{
  FormDestroy();
}

const TWebPurchaseOrderLine &TPurchaseOrderItemInfoForm::Line() const
{
  return fLedger->PurchaseOrderLine(fLine);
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
  if (reading.Verdict == TQuantityEntry::TVerdict::Book && !Line().PackQty.IsZero()) {
    try {
      const TCurrency packs = Packs(reading.Quantity, Line().PackQty);
      preview = QStringLiteral("= ") + TRegional::Number(packs) +
        (packs == TCurrency::FromInt(1) ? QStringLiteral(" pack") : QStringLiteral(" packs"));
    } catch (const EArithmeticError &) {
      // No packs to show: the booking would refuse it as well.
    }
  }
  ui->PacksPreviewLabel->setText(preview);
}

void TPurchaseOrderItemInfoForm::QuantityEntered(TCurrency units, const QString &nextCode)
{
  // Units cannot be turned into packs of nothing: refuse, book nothing.
  if (Line().PackQty.IsZero()) {
    ShowWarning(QStringLiteral("Pack Quantity Is 0, Cannot Book This Line"));
    DelayedSetFocus(ui->UnitQtyEdit);
    return;
  }

  TCurrency packs;
  TCurrency left;
  try {
    packs = Packs(units, Line().PackQty);
    left = Line().Qty - (fLedger->Total(fLine) + Line().Delivered);
  } catch (const EArithmeticError &) {
    ShowWarning(QStringLiteral("Invalid Quantity"));
    DelayedSetFocus(ui->UnitQtyEdit);
    return;
  }

  // The field shows the units that are booked (1 for a scanned code).
  ui->UnitQtyEdit->setText(TRegional::Number(units));
  // More packs than ordered: asked first.
  BookUnlessOver(packs, left, nextCode, {QStringLiteral("Over Deliver By "), QStringLiteral(" Packs, Continue?")});
}

TBooking::TRequest TPurchaseOrderItemInfoForm::Booking(TCurrency packs)
{
  std::shared_ptr<TOrderLedger> ledger = fLedger;  // keeps the order alive until the task ends
  const int line = fLine;
  const qint32 purchOrdNo = ledger->OrderNo();
  const TWebPurchaseOrderLine sent = Line();  // a copy: the task reads no record of the order
  const QString done = TRegional::Number(packs) +
    (packs == TCurrency::FromInt(1) ? QStringLiteral(" pack of ") : QStringLiteral(" packs of ")) + fStockCode +
    QStringLiteral(" delivered on order ") + QString::number(purchOrdNo) + QStringLiteral(", line ") +
    QString::number(sent.Count);
  using TFigures = TBookingRecord::TPurchaseOrderDelivery;
  // The new total is formed and stored inside the server call's lock, so two
  // bookings of one line never send or keep a total that misses the other.
  return {TFigures{purchOrdNo, sent.Count, sent.PLUCode, packs, TCurrency(), TCurrency(), ledger, line},
          [ledger, line, purchOrdNo, sent, packs](IWebMobileClient &client, TBookingRecord &record) {
            const TCurrency before = ledger->Total(line);
            const TCurrency total = before + packs;
            record.UpdateFigures<TFigures>([&](TFigures &figures) {
              figures.TotalBefore = before;
              figures.TotalSent = total;
            });
            client.DeliverPurchaseOrderLine(purchOrdNo, sent, total);
            ledger->Set(line, total);  // only what the server accepted counts
          },
          [done](const TBookingRecord &) { return done; }};
}
