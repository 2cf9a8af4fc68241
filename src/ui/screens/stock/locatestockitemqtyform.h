#pragma once

#include "events/events.h"
#include "locatestockform.h"
#include "screens/quantitycardform.h"

#include <QString>

#include <memory>

namespace Ui {
class TLocateStockItemQtyForm;
}

// The quantity card of Locate Stock: asks for the quantity (preset to 1) and
// books it for the held product at the accepted location
// (PutStockLocation), positive for In and negative for Out. The direction is
// read from the direction function when the booking starts.
//
// The quantity rule, the next product code, the busy overlay and the
// one-booking-at-a-time rule are those of every quantity card
// (TQuantityCardForm).
class TLocateStockItemQtyForm : public TQuantityCardForm
{
  Q_OBJECT

public:
  TLocateStockItemQtyForm(QWidget *owner, TEventPtr<IProductEvent> productEvent, const QString &location,
                          TInFunc inFunc);
  ~TLocateStockItemQtyForm() override;

  QString Location() const { return fLocation; }

protected:
  TBooking::TRequest Booking(TCurrency quantity) override;

private:
  std::unique_ptr<Ui::TLocateStockItemQtyForm> ui;
  TEventPtr<IProductEvent> fProductEvent;
  QString fLocation;
  TInFunc fInFunc;
};
