#pragma once

#include "events/events.h"
#include "screens/scanform.h"

#include <memory>

namespace Ui {
class TScannerLinkForm;
}
class QLineEdit;

// Scanner Link: scanned products with quantities go to the user's scanner
// list on the server.
//
// The user scans a product; the item card shows it under a quantity field
// preset to 1; Enter sends the product's PLU code and the quantity under the
// configured user code, and the screen returns to an empty code field.
//
// The scan screen with these differences:
// - The code and product handlers take events from any sender: the item card
//   posts the next product's code with itself as sender.
// - The finished handler acts only on a finished event from a card on this
//   screen's stack (the item card shown); any other sender changes nothing.
// - At the end of a lookup the code field gets the focus back only when
//   nothing is left on the stack (the standard busy handling with the code
//   field; not-found and error events the standard handling too).
// - Enter in an empty code field gives it the focus delayed.
// - The code field uses the system's default on-screen keyboard.
class TScannerLinkForm : public TScanForm
{
  Q_OBJECT

public:
  explicit TScannerLinkForm(QWidget *owner);
  ~TScannerLinkForm() override;

  QLineEdit *CodeEdit() const;

  // Back to the empty screen: stack emptied, code field emptied and focused.
  void Clear();

  // Form handlers (EditSelectAll comes with TScanForm).
  void CodeEditKeyUp(QObject *sender, const TEntry &entry);

  // Event handlers (MainAsync).
  void CodeEvent(const TEventPtr<ICodeEvent> &event);
  void ProductEvent(const TEventPtr<IProductEvent> &event);
  void FinishedEvent(const TEventPtr<IFinishedEvent> &event);

private:
  void FormCreate();

  std::unique_ptr<Ui::TScannerLinkForm> ui;
  TEventSubscription fCodeEventSubscription;
  TEventSubscription fProductEventSubscription;
  TEventSubscription fFinishedEventSubscription;
};
