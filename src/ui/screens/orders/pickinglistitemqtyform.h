#pragma once

#include "orderledger.h"
#include "screens/quantitycardform.h"

#include <QString>

#include <memory>

namespace Ui {
class TPickingListItemQtyForm;
}

// The quantity step of a pick: asks for the quantity and records it, with the
// location from the location card, against the line on the server
// (DeliverPickingListLine). Only after the server accepted it is the quantity
// added to the line's Picked in the list's ledger, inside the request lock;
// then the picking chain is told to go on: a finished event, or the next
// product code when a product was scanned into the quantity field.
//
// A quantity above what is left of the product, across all its lines of the
// list (a product may be listed more than once), is asked about first:
// "Over Pick By 47, Continue?" (the over-booking question of every quantity
// card); No records nothing.
//
// The quantity rule, the next product code, the busy overlay and the
// one-entry-one-recording rule are those of every quantity card
// (TQuantityCardForm); a failure says, when the answer was lost, that the
// pick may have been recorded. A recorded pick's location is what the
// list's next location card offers (TPickingListItemForm::PickRecorded).
class TPickingListItemQtyForm : public TQuantityCardForm
{
  Q_OBJECT

public:
  // `line` is the line's position on the list that `ledger` holds; a
  // recording keeps the ledger alive until it ends.
  TPickingListItemQtyForm(QWidget *owner, std::shared_ptr<TOrderLedger> ledger, int line, const QString &location);
  ~TPickingListItemQtyForm() override;

  QString Location() const { return fLocation; }

protected:
  // Asks first when the quantity is more than is left of the product.
  void QuantityEntered(TCurrency quantity, const QString &nextCode) override;
  TBooking::TRequest Booking(TCurrency quantity) override;

private:
  std::unique_ptr<Ui::TPickingListItemQtyForm> ui;
  std::shared_ptr<TOrderLedger> fLedger;
  int fLine;
  QString fLocation;
};
