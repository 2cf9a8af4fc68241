#pragma once

#include "events/events.h"
#include "screens/scanform.h"

#include <memory>

namespace Ui {
class TDeliverPurchaseOrderForm;
}
class QLineEdit;

// The "Deliver Purchase Order" task screen.
//
// The user enters a purchase order number; the order with its lines is
// fetched from the server and its product scan screen
// (TPurchaseOrderItemForm) is shown in this screen's lower region. That
// screen keeps the event that delivered the order (the event owns the order),
// so a new number, which clears this screen's stack, also lets the old order
// go.
//
// Events: the number and order events are taken from any sender (they drive
// the chain); busy, not-found and error events only from this screen's own
// fetch task (the standard handling, the number field as the busy field).
class TDeliverPurchaseOrderForm : public TScanForm
{
  Q_OBJECT

public:
  explicit TDeliverPurchaseOrderForm(QWidget *owner);
  ~TDeliverPurchaseOrderForm() override;

  QLineEdit *PONoEdit() const;

  // Form handlers (EditSelectAll comes with TScanForm).
  void PONoEditKeyUp(QObject *sender, const TEntry &entry);

  // Event handlers (MainAsync).
  void PONoEvent(const TEventPtr<IPONOEvent> &event);
  void PurchaseOrderEvent(const TEventPtr<IPurchaseOrderEvent> &event);

private:
  void FormCreate();

  std::unique_ptr<Ui::TDeliverPurchaseOrderForm> ui;
  TEventSubscription fPONoEventSubscription;
  TEventSubscription fPurchaseOrderEventSubscription;
};
