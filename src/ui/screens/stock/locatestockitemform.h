#pragma once

#include "events/events.h"
#include "locatestockform.h"
#include "screens/scanform.h"

#include <memory>

namespace Ui {
class TLocateStockItemForm;
}
class QLabel;
class QLineEdit;

// The location card of Locate Stock: shows the found product (stock code,
// description lines, the branch's stock level) and asks for the storage
// location. A location that the settings' mask accepts opens a quantity card
// on this card's own stack; another one shows "Invalid Location".
//
// The card holds the product event for its lifetime, which keeps the product
// alive for the quantity cards too.
//
// Events: the location handler takes location events from any sender and
// reads the location from the field, not from the event; a further valid
// Enter stacks a further quantity card.
class TLocateStockItemForm : public TScanForm
{
  Q_OBJECT

public:
  TLocateStockItemForm(QWidget *owner, TEventPtr<IProductEvent> productEvent, TInFunc inFunc);
  ~TLocateStockItemForm() override;

  QLineEdit *LocationEdit() const;
  QLabel *StockCodeLabel() const;
  QLabel *Descr1Label() const;
  QLabel *Descr2Label() const;
  QLabel *StockLevelLabel() const;

  // Form handlers (EditSelectAll comes with TScanForm).
  void LocationEditKeyUp(QObject *sender, const TEntry &entry);

  // Event handlers (MainAsync).
  void LocationEvent(const TEventPtr<ILocationEvent> &event);

private:
  void FormCreate();

  std::unique_ptr<Ui::TLocateStockItemForm> ui;
  TInFunc fInFunc;
  TEventPtr<IProductEvent> fProductEvent;
  TEventSubscription fLocationEventSubscription;
};
