#pragma once

#include "events/events.h"
#include "screens/quantityentry.h"
#include "locatestockform.h"
#include "screens/scanform.h"

#include <QString>

#include <memory>

namespace Ui {
class TLocateStockItemQtyForm;
}
class QLineEdit;

// The quantity card of Locate Stock: asks for the quantity (preset to 1) and
// books it for the held product at the accepted location
// (PutStockLocation), positive for In and negative for Out. The direction is
// read from the direction function when the booking starts.
//
// A number the settings refuse as a quantity is a product code scanned into
// the field: the product is booked once and that code, its whole part
// exactly as entered, is looked up next (a code event with this card as
// sender). Otherwise the booking ends with a finished event. A failed booking
// shows its error on this card, which stays open for another Enter.
//
// While a booking runs the card shows the busy overlay and the field is
// read-only; Enter starts no second booking until the first has its outcome
// (TScanForm::Book).
// Events: busy, quantity and error events only from this card.
class TLocateStockItemQtyForm : public TScanForm
{
  Q_OBJECT

public:
  TLocateStockItemQtyForm(QWidget *owner, TEventPtr<IProductEvent> productEvent, const QString &location,
                          TInFunc inFunc);
  ~TLocateStockItemQtyForm() override;

  QLineEdit *QuantityEdit() const;
  QString Location() const { return fLocation; }

  // Form handlers (EditSelectAll comes with TScanForm).
  void QuantityEditKeyUp(QObject *sender, quint16 &key, QChar &keyChar, Qt::KeyboardModifiers shift);

  // Event handlers (MainAsync).
  void BusyEvent(const TEventPtr<IBusyEvent> &event);
  void QuantityEvent(const TEventPtr<IQuantityEvent> &event);
  void ErrorEvent(const TEventPtr<IErrorEvent> &event);

private:
  void FormCreate();
  void FormDestroy();

  std::unique_ptr<Ui::TLocateStockItemQtyForm> ui;
  TEventPtr<IProductEvent> fProductEvent;
  QString fLocation;
  // What was entered for each quantity event posted here and not yet
  // handled: the next product code is taken from the text, not the value.
  TQuantityEntry fQuantityEntry;
  TEventSubscription fBusyEventSubscription;
  TEventSubscription fQuantityEventSubscription;
  TEventSubscription fErrorEventSubscription;
  TInFunc fInFunc;
};
