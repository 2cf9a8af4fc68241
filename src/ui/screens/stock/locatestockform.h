#pragma once

#include "events/events.h"
#include "screens/scanform.h"

#include <atomic>
#include <functional>
#include <memory>

namespace Ui {
class TLocateStockForm;
}
class QLineEdit;

// The direction of a stock booking, read when the booking starts: true = In
// (stock put into the location), false = Out (taken out of it).
using TInFunc = std::function<bool()>;

// Locate Stock: book stock of a product into or out of a storage location.
//
// The user chooses In or Out, scans a product, then a location (location
// card), then a quantity (quantity card, on the location card's stack); the
// quantity card sends one booking: the product's PLU code, the location and
// the quantity, negated for Out.
//
// The scan screen with these differences:
// - The code and product handlers take events from any sender: the quantity
//   card posts the next product's code with itself as sender, and the lookup
//   it starts ends in a new location card.
// - The finished handler takes the booking's finished event (sender: the
//   quantity card) and returns to an empty, focused code field.
// - Busy, not-found and error events are the standard handling (only this
//   screen's own), the code field as the busy field.
// - At the end of a lookup the code field gets the focus back only when
//   nothing is left on the stack (a location card keeps it in its own field).
// - Enter in an empty code field gives it the focus delayed.
//
// The direction lives in a cell shared with the cards' direction function,
// so a booking whose worker starts after this screen has gone still reads a
// valid value instead of the released screen.
class TLocateStockForm : public TScanForm
{
  Q_OBJECT

public:
  explicit TLocateStockForm(QWidget *owner);
  ~TLocateStockForm() override;

  QLineEdit *CodeEdit() const;
  QWidget *InLayout() const;
  QWidget *OutLayout() const;
  QWidget *InSelect() const;
  QWidget *OutSelect() const;
  // The direction chosen now (true = In).
  bool In() const { return fIn->load(); }
  // The direction function handed to the cards.
  TInFunc InFunc() const;

  // Form handlers (EditSelectAll comes with TScanForm).
  void CodeEditKeyUp(QObject *sender, const TEntry &entry);
  // Tap on either choice: In when the tapped area is InLayout, else Out.
  void InLayoutClick(QObject *sender);

  // Event handlers (MainAsync).
  void CodeEvent(const TEventPtr<ICodeEvent> &event);
  void FinishedEvent(const TEventPtr<IFinishedEvent> &event);
  void ProductEvent(const TEventPtr<IProductEvent> &event);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void FormCreate();

  std::unique_ptr<Ui::TLocateStockForm> ui;
  std::shared_ptr<std::atomic<bool>> fIn;
  TEventSubscription fCodeEventSubscription;
  TEventSubscription fProductEventSubscription;
  TEventSubscription fFinishedEventSubscription;
};
