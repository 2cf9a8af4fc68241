#pragma once

#include "events/events.h"
#include "orderledger.h"
#include "screens/scanform.h"

#include <memory>

namespace Ui {
class TPickingListForm;
}
class QLineEdit;

// The "Picking List" task screen.
//
// The user enters a picking list number; the list is fetched from the server
// and held through the event that delivered it (the event owns the list and
// its lines), its totals in the list's ledger (TOrderLedger). Its product
// scan screen (TPickingListItemForm) is then shown in this screen's lower
// region. After each recorded pick the screen checks whether every line is
// picked and, if so, closes the product scan screen and says "All Picked".
//
// Events: the number, list and finished events are taken from any sender
// (they drive the picking chain); busy, not-found and error events only from
// this screen's own fetch task (the standard handling, the number field as
// the busy field).
class TPickingListForm : public TScanForm
{
  Q_OBJECT

public:
  explicit TPickingListForm(QWidget *owner);
  ~TPickingListForm() override;

  QLineEdit *PickNoEdit() const;
  // The list shown now (held by its event) and its ledger; null before the
  // first list.
  const TEventPtr<IPickingListEvent> &PickingListEvent() const { return fPickingListEvent; }
  const std::shared_ptr<TOrderLedger> &Ledger() const { return fLedger; }

  // Form handlers (EditSelectAll comes with TScanForm).
  void PickNoEditKeyUp(QObject *sender, const TEntry &entry);

  // Event handlers (MainAsync).
  void PickNoEvent(const TEventPtr<IPickNoEvent> &event);
  void PickingListEvent(const TEventPtr<IPickingListEvent> &event);
  void FinishedEvent(const TEventPtr<IFinishedEvent> &event);

private:
  void FormCreate();

  std::unique_ptr<Ui::TPickingListForm> ui;
  TEventPtr<IPickingListEvent> fPickingListEvent;
  std::shared_ptr<TOrderLedger> fLedger;
  TEventSubscription fPickNoEventSubscription;
  TEventSubscription fPickingListEventSubscription;
  TEventSubscription fFinishedEventSubscription;
};
