#pragma once

#include "events/events.h"
#include "screens/scanform.h"

#include <memory>

namespace Ui {
class TProductLookupForm;
}
class QLineEdit;

// Product Lookup: scan or type a product code, Enter, and the product card
// shows what the product is, what it costs and the branch's stock level.
//
// The plain scan screen: a code field over the screen's own stack. Enter
// posts a code event; the code handler clears the stack and starts the lookup
// on the pool; the worker's events (busy start, product or not found, busy
// end; or busy start, busy end, error) push the busy overlay, the product
// card with the good sound, the not-found or the error overlay. Every handler
// takes only events whose sender is this screen; busy, not-found and error
// are the standard handling (the code field focused again after every busy
// end).
class TProductLookupForm : public TScanForm
{
  Q_OBJECT

public:
  explicit TProductLookupForm(QWidget *owner);
  ~TProductLookupForm() override;

  QLineEdit *CodeEdit() const;

  // Key-up handler of CodeEdit: Enter posts the code (see SubmitCode).
  void CodeEditKeyUp(QObject *sender, const TEntry &entry);

  void CodeEvent(const TEventPtr<ICodeEvent> &event);
  void ProductEvent(const TEventPtr<IProductEvent> &event);

private:
  void FormCreate();

  std::unique_ptr<Ui::TProductLookupForm> ui;
  TEventSubscription fCodeEventSubscription;
  TEventSubscription fProductEventSubscription;
};
