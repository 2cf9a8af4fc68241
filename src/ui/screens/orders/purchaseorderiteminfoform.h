#pragma once

#include "orderledger.h"
#include "screens/quantitycardform.h"

#include <QPointer>

#include <memory>

namespace Ui {
class TPurchaseOrderItemInfoForm;
}
class QLabel;
class QLineEdit;
class TWebProduct;

// The line quantity card of a purchase order delivery: how many units of the
// matched line arrived. Pushed on the product scan screen's stack
// (TPurchaseOrderItemForm), with the product card below its entry.
//
// The order counts packs, the user counts units. The card shows the units
// already booked ("Previous Units", Delivery + Delivered), the units ordered
// and the pack size, converts the entered units into packs, asks before more
// packs than ordered are booked, and sends the line's new Delivery total to
// the server. The total is formed inside the request lock from the order's
// ledger and stored there only after the server has accepted it. Then a
// finished event (the product scan screen clears its stack), or, when the
// number was too large for a quantity and so was a product code scanned into
// the field, 1 unit is booked and that code, exactly as entered, is posted as
// the next code to look up.
//
// The units follow the quantity rule of every quantity card
// (TQuantityCardForm), which also brings the busy overlay and the
// one-booking-at-a-time rule, and the over-delivery question (MsgForm). A
// line whose pack size is 0 cannot be converted to packs: the booking is
// refused with a warning and nothing is sent.
class TPurchaseOrderItemInfoForm : public TQuantityCardForm
{
  Q_OBJECT

public:
  // `line` is the line's position on the order that `ledger` holds (shared,
  // so a booking still running when the screens have gone writes to a live
  // ledger). The product is copied into the product card and not kept.
  TPurchaseOrderItemInfoForm(QWidget *owner, std::shared_ptr<TOrderLedger> ledger, int line,
                             const TWebProduct &product);
  ~TPurchaseOrderItemInfoForm() override;

  QLineEdit *UnitQtyEdit() const;
  QLabel *PreviousLabel() const;
  QLabel *OrderedLabel() const;
  QLabel *PackQtyLabel() const;
  // Beside the field, while typing: "= 2.5 packs", the packs the text as it
  // stands would book (empty when it would book nothing).
  QLabel *PacksPreviewLabel() const;

  // Units into packs of `packQty`, exact to four places: what a booking
  // sends and what the preview shows. Raises EArithmeticError (a pack size
  // of 0 included).
  static TCurrency Packs(TCurrency units, TCurrency packQty);

protected:
  // Units entered: converted into packs, asked about when they deliver more
  // than ordered, then booked.
  void QuantityEntered(TCurrency units, const QString &nextCode) override;
  // `packs` against the line.
  TBooking::TRequest Booking(TCurrency packs) override;

private:
  // The line's figures as the ledger has them now, and the preview.
  void ShowFigures();
  void UnitQtyEdited();
  const TWebPurchaseOrderLine &Line() const;

  std::unique_ptr<Ui::TPurchaseOrderItemInfoForm> ui;
  std::shared_ptr<TOrderLedger> fLedger;
  int fLine;
  QString fStockCode;  // of the product scanned, for the outcome
};
