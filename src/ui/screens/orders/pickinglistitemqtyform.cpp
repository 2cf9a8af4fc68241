#include "pickinglistitemqtyform.h"
#include "ui_pickinglistitemqtyform.h"

#include "pickinglistitemform.h"

#include "shell/regional.h"
#include "values/earithmeticerror.h"
#include "web/iwebmobileclient.h"
#include "web/webpickinglistline.h"

#include <QLineEdit>

TPickingListItemQtyForm::TPickingListItemQtyForm(QWidget *owner, std::shared_ptr<TOrderLedger> ledger, int line,
                                                 const QString &location, TProductCodes product)
  : TQuantityCardForm(owner)
  , ui(std::make_unique<Ui::TPickingListItemQtyForm>())
  , fLedger(std::move(ledger))
  , fLine(line)
  , fLocation(location)
{
  ui->setupUi(this);
  CreateLayers(ui->SubLayout);
  CreateQuantityCard(ui->QuantityEdit, std::move(product));
}

TPickingListItemQtyForm::~TPickingListItemQtyForm()
{
  FormDestroy();
}

void TPickingListItemQtyForm::QuantityEntered(TCurrency quantity, const QString &nextCode)
{
  QuantityEdit()->setText(TRegional::Number(quantity));
  const qint32 pluCode = fLedger->PickingListLine(fLine).PLUCode;
  TCurrency left;
  try {
    left = fLedger->LeftOfProduct(pluCode);
  } catch (const EArithmeticError &) {
    // More left than can be counted: no quantity is more than that.
    BookQuantity(quantity, nextCode);
    return;
  }
  BookUnlessOver(quantity, left, nextCode, {QStringLiteral("Over Pick By "), QStringLiteral(", Continue?")});
}

TBooking::TRequest TPickingListItemQtyForm::Booking(TCurrency quantity)
{
  std::shared_ptr<TOrderLedger> ledger = fLedger;  // keeps the list alive until the task ends
  const int line = fLine;
  const qint32 pickNo = ledger->OrderNo();
  const qint32 pluCode = ledger->PickingListLine(line).PLUCode;
  const QString location = fLocation;
  // The product scan screen that opened this card (through the location
  // card) knows the product's stock code and the rest of the list.
  QPointer<TPickingListItemForm> list;
  for (QObject *owner = parent(); owner && !list; owner = owner->parent())
    list = qobject_cast<TPickingListItemForm *>(owner);
  using TFigures = TBookingRecord::TPick;
  return {TFigures{pickNo, line, pluCode, location, quantity, TCurrency(), TCurrency(), ledger},
          [ledger, line, pickNo, pluCode, quantity, location](IWebMobileClient &client, TBookingRecord &record) {
            // What the line and the product stood at before: a read-back of
            // this pick compares the server's figures with them.
            TCurrency productBefore;
            for (const TOrderLedger::TLine &entry : ledger->Lines())
              if (entry.PLUCode == pluCode)
                productBefore += entry.Total;
            record.UpdateFigures<TFigures>([&](TFigures &figures) {
              figures.PickedBefore = ledger->Total(line);
              figures.ProductPickedBefore = productBefore;
            });
            client.DeliverPickingListLine(pickNo, pluCode, quantity, location);
            // Only a recording the server accepted counts.
            ledger->Add(line, quantity);
          },
          [list, pluCode, quantity, location](const TBookingRecord &) {
            // The list's next location card offers this location.
            if (list)
              list->PickRecorded(location);
            QString text = QStringLiteral("Picked ") + TRegional::Number(quantity) + QStringLiteral(" \u00D7 ") +
              (list ? list->StockCode(pluCode) : QString::number(pluCode)) + QStringLiteral(" at ") + location;
            if (list) {
              const int left = list->LinesToGo();
              text += QStringLiteral(" \u2014 ") +
                (left == 0     ? QStringLiteral("all lines picked")
                   : left == 1 ? QStringLiteral("1 line to go")
                               : QString::number(left) + QStringLiteral(" lines to go"));
            }
            return text;
          }};
}
