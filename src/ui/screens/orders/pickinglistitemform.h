#pragma once

#include "events/events.h"
#include "orderledger.h"
#include "orderprogresslist.h"
#include "pickinglistnames.h"
#include "screens/scanform.h"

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
// (TPickingListItemLocationForm) on this screen's stack, with the location of
// the list's previous recorded pick filled in; a product that is not on the
// list is refused with a warning.
//
// While no card is shown the screen lists the lines still to pick, named by
// their products' stock codes and descriptions as far as they are known
// (TPickingListNames: from the lookups of scanned products and, in the
// background, for the first kFirstLines lines to pick and the lines in view).
// The fetching ends with the screen.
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
  // The stock code of a product of the list as it is known, or its PLU code.
  QString StockCode(qint32 pluCode) const;
  // The names of the list's products.
  TPickingListNames *Names() const { return fNames; }
  // The location of the last pick of this list the server accepted; empty
  // before the first.
  QString PreviousLocation() const { return fPreviousLocation; }
  // A pick at `location` has been recorded.
  void PickRecorded(const QString &location);

  // The lines to pick whose names are fetched when the list arrives.
  static constexpr int kFirstLines = 200;

  // Form handlers (EditSelectAll comes with TScanForm).
  void CodeEditKeyUp(QObject *sender, quint16 &key, QChar &keyChar, Qt::KeyboardModifiers shift);

  // Event handlers (MainAsync).
  void CodeEvent(const TEventPtr<ICodeEvent> &event);
  void FinishedEvent(const TEventPtr<IFinishedEvent> &event);
  void ProductEvent(const TEventPtr<IProductEvent> &event);

protected:
  void EmptyAreaChanged() override;

private:
  void FormCreate();
  // The products of the rows in view go to the names' fetching.
  void ProgressInViewChanged();

  std::unique_ptr<Ui::TPickingListItemForm> ui;
  std::shared_ptr<TOrderLedger> fLedger;
  TPickingListNames *fNames = nullptr;  // owned as a Qt child
  QString fPreviousLocation;
  QPointer<TOrderProgressList> fProgress;
  TEventSubscription fCodeEventSubscription;
  TEventSubscription fFinishedEventSubscription;
  TEventSubscription fProductEventSubscription;
};
