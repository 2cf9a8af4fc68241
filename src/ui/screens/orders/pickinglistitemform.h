#pragma once

#include "events/events.h"
#include "orderledger.h"
#include "orderprogresslist.h"
#include "screens/scanform.h"

#include <QHash>
#include <QPointer>

#include <memory>

namespace Ui {
class TPickingListItemForm;
}
class QLineEdit;

// The product scan screen of the picking task, shown in the picking list
// screen's lower region once a list has arrived.
//
// Each scanned product is looked up on the server and matched against the
// list: the first line with the product's PLU code opens the location card
// (TPickingListItemLocationForm) on this screen's stack; a product that is
// not on the list is refused with a warning.
//
// Events: code, product and finished events are taken from any sender (the
// quantity card posts the next code or the finished event); busy, not-found
// and error events only from this screen's own lookup task (the standard
// handling, the code field as the busy field).
class TPickingListItemForm : public TScanForm
{
  Q_OBJECT

public:
  // `ledger` holds the list, its lines and their totals.
  TPickingListItemForm(QWidget *owner, std::shared_ptr<TOrderLedger> ledger);
  ~TPickingListItemForm() override;

  QLineEdit *CodeEdit() const;
  // The lines still to pick, shown while no card is.
  TOrderProgressList *Progress() const { return fProgress.data(); }
  // How many lines are not fully picked yet.
  int LinesToGo() const;
  // The stock code of a product of the list as its lookup gave it, or its PLU
  // code before it has been scanned.
  QString StockCode(qint32 pluCode) const;

  // Form handlers (EditSelectAll comes with TScanForm).
  void CodeEditKeyUp(QObject *sender, const TEntry &entry);

  // Event handlers (MainAsync).
  void CodeEvent(const TEventPtr<ICodeEvent> &event);
  void FinishedEvent(const TEventPtr<IFinishedEvent> &event);
  void ProductEvent(const TEventPtr<IProductEvent> &event);

protected:
  void EmptyAreaChanged() override;

private:
  void FormCreate();

  std::unique_ptr<Ui::TPickingListItemForm> ui;
  std::shared_ptr<TOrderLedger> fLedger;
  // Stock code and first description of the list's products looked up so
  // far (only products on the list, so no more entries than lines).
  QHash<qint32, std::pair<QString, QString>> fProducts;
  QPointer<TOrderProgressList> fProgress;
  TEventSubscription fCodeEventSubscription;
  TEventSubscription fFinishedEventSubscription;
  TEventSubscription fProductEventSubscription;
};
