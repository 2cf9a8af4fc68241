#pragma once

#include "events/events.h"
#include "orderledger.h"
#include "orderprogresslist.h"
#include "screens/scanform.h"

#include <QPointer>

#include <memory>

namespace Ui {
class TPurchaseOrderItemForm;
}
class QLineEdit;

// The product scan screen of a purchase order delivery, shown in the order
// number screen's lower region once the order has arrived.
//
// Each scanned product is looked up on the server and matched against the
// order: the first line with the product's PLU code opens the line quantity
// card (TPurchaseOrderItemInfoForm); a product that is not on the order is
// refused with a warning. A code the server does not know leads to the
// question whether to add it as a barcode to the product of one of the
// order's lines: the line is picked on TSelectProductForm, the barcode is
// posted, and the same code is then looked up again.
//
// Events: code, finished, product and line events are taken from any sender
// (the cards on this screen's stack post them); busy, not-found and error
// events only from this screen's own tasks (the standard handling, the code
// field as the busy field, and the barcode question after "Not Found"). A
// line event is acted on only for a line of this screen's own order.
class TPurchaseOrderItemForm : public TScanForm
{
  Q_OBJECT

public:
  // `event` delivered the order; holding it keeps the order and its lines
  // alive for this screen and the cards on its stack, and so does the
  // order's ledger, which the cards and their bookings share.
  TPurchaseOrderItemForm(QWidget *owner, TEventPtr<IPurchaseOrderEvent> event);
  ~TPurchaseOrderItemForm() override;

  QLineEdit *CodeEdit() const;
  // The order's lines with delivered / ordered packs, shown while no card is.
  TOrderProgressList *Progress() const { return fProgress.data(); }
  // The open barcode question, while it is shown.
  TMessageForm *MsgForm() const { return fMsgForm.data(); }
  // The order's lines and their totals.
  const std::shared_ptr<TOrderLedger> &Ledger() const { return fLedger; }

  // Form handlers (EditSelectAll comes with TScanForm).
  void CodeEditKeyUp(QObject *sender, const TEntry &entry);

  // Event handlers (MainAsync).
  void CodeEvent(const TEventPtr<ICodeEvent> &event);
  void FinishedEvent(const TEventPtr<IFinishedEvent> &event);
  void ProductEvent(const TEventPtr<IProductEvent> &event);
  void PurchaseOrderLineEvent(const TEventPtr<IPurchaseOrderLineEvent> &event);

protected:
  void EmptyAreaChanged() override;
  // After "Not Found": asks whether to add the code as a barcode to the
  // product of one of the order's lines.
  void NotFoundShown() override;

private:
  void FormCreate();

  std::unique_ptr<Ui::TPurchaseOrderItemForm> ui;
  TEventPtr<IPurchaseOrderEvent> fPurchaseOrderEvent;
  std::shared_ptr<TOrderLedger> fLedger;
  QPointer<TMessageForm> fMsgForm;
  QPointer<TOrderProgressList> fProgress;
  TEventSubscription fCodeEventSubscription;
  TEventSubscription fFinishedEventSubscription;
  TEventSubscription fProductEventSubscription;
  TEventSubscription fPurchaseOrderLineEventSubscription;
};
