#pragma once

#include "screens/quantitycardform.h"

#include <memory>

namespace Ui {
class TScannerLinkItemForm;
}
class TWebProduct;

// The item card of Scanner Link: a quantity field (preset to 1) over the
// product card of the found product. Enter sends the quantity for the
// product under the configured user code (PutScannerLink); the product card
// goes when the quantity is confirmed and does not come back.
//
// The quantity rule, the next product code, the busy overlay and the
// one-booking-at-a-time rule are those of every quantity card
// (TQuantityCardForm). The card keeps only the product's PLU code and name.
class TScannerLinkItemForm : public TQuantityCardForm
{
  Q_OBJECT

public:
  // `product` need stay valid for the call only.
  TScannerLinkItemForm(QWidget *owner, const TWebProduct &product);
  ~TScannerLinkItemForm() override;

  qint32 PLUCode() const { return fPLUCode; }

protected:
  TBooking::TRequest Booking(TCurrency quantity) override;

private:
  std::unique_ptr<Ui::TScannerLinkItemForm> ui;
  qint32 fPLUCode = 0;
  QString fProductName;  // stock code and first description, for the outcome
};
