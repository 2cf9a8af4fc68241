#pragma once

#include "events/events.h"
#include "screens/scanform.h"

#include <atomic>
#include <memory>

namespace Ui {
class TLabelPrintingForm;
}
class QLineEdit;
class QPushButton;

// Label Printing: queue shelf-label requests (how many labels, at which
// price) for the user on the server, or clear them all.
//
// The user scans a product; the item card shows how many labels are already
// queued for it ("Current", from GetLabelPrint under the configured user
// code) and asks for a quantity and a price. "Clear All" asks "Clear All
// Labels?" and on Yes deletes every request of the user.
//
// The scan screen with these differences:
// - Every lookup and every clearing first posts a finished event of this
//   screen, which empties the stack and the code field.
// - The lookup also reads the labels already queued for the product; a
//   failure of that read is a failure of the lookup.
// - The code, product and finished handlers take events from any sender (the
//   item card posts the next product's code, or its finished event).
// - At the end of work the code field gets the focus back only when nothing
//   is left on the stack (the standard busy handling with the code field;
//   not-found and error events the standard handling too); Enter in an empty
//   code field gives it the focus delayed.
//
// The queued count is handed from the lookup's pool thread to the product
// handler through a cell shared with the worker, never through the screen
// itself, which may be gone when the worker ends.
class TLabelPrintingForm : public TScanForm
{
  Q_OBJECT

public:
  explicit TLabelPrintingForm(QWidget *owner);
  ~TLabelPrintingForm() override;

  QLineEdit *CodeEdit() const;
  QPushButton *ClearAllButton() const;
  // Labels queued for the product of the last successful lookup (0 when none).
  qint32 Quantity() const { return fQuantity->load(); }

  // Form handlers (EditSelectAll comes with TScanForm).
  void CodeEditKeyUp(QObject *sender, const TEntry &entry);
  // Asks "Clear All Labels?"; Yes clears.
  void ClearAllButtonClick();

  // Event handlers (MainAsync).
  void CodeEvent(const TEventPtr<ICodeEvent> &event);
  void FinishedEvent(const TEventPtr<IFinishedEvent> &event);
  void ProductEvent(const TEventPtr<IProductEvent> &event);

private:
  void FormCreate();
  // Deletes every label request of the user on the server.
  void ClearAll();

  std::unique_ptr<Ui::TLabelPrintingForm> ui;
  std::shared_ptr<std::atomic<qint32>> fQuantity;
  TEventSubscription fCodeEventSubscription;
  TEventSubscription fProductEventSubscription;
  TEventSubscription fFinishedEventSubscription;
};
