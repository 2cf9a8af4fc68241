#pragma once

#include "events/events.h"
#include "screens/quantityentry.h"
#include "screens/scanform.h"

#include <memory>

namespace Ui {
class TScannerLinkItemForm;
}
class QLineEdit;
class TWebProduct;

// The item card of Scanner Link: a quantity field (preset to 1) over the
// product card of the found product. Enter sends the quantity for the
// product under the configured user code (PutScannerLink); the product card
// goes when the quantity is confirmed and does not come back.
//
// While the sending runs, the card shows its own busy overlay and the field
// is read-only (TScanForm::Book). A failure shows its error on this card,
// which stays open with the field focused and its text selected for another
// Enter. A number the settings refuse as a
// quantity is a product code scanned into the field: the product is sent
// with 1 and that code, its whole part exactly as entered, is looked up next.
//
// The card keeps only the product's PLU code. Events: busy, error and
// quantity events only from this card.
class TScannerLinkItemForm : public TScanForm
{
  Q_OBJECT

public:
  // `product` need stay valid for the call only.
  TScannerLinkItemForm(QWidget *owner, const TWebProduct &product);
  ~TScannerLinkItemForm() override;

  QLineEdit *QuantityEdit() const;
  qint32 PLUCode() const { return fPLUCode; }

  // Form handlers (EditSelectAll comes with TScanForm).
  void QuantityEditKeyUp(QObject *sender, quint16 &key, QChar &keyChar, Qt::KeyboardModifiers shift);

  // Event handlers (MainAsync).
  void BusyEvent(const TEventPtr<IBusyEvent> &event);
  void ErrorEvent(const TEventPtr<IErrorEvent> &event);
  void QuantityEvent(const TEventPtr<IQuantityEvent> &event);

private:
  void FormCreate();
  void FormDestroy();

  std::unique_ptr<Ui::TScannerLinkItemForm> ui;
  qint32 fPLUCode = 0;
  // What was entered for each quantity event posted here and not yet handled.
  QString fProductName;  // stock code and first description, for the outcome
  TQuantityEntry fQuantityEntry;
  TEventSubscription fErrorEventSubscription;
  TEventSubscription fQuantityEventSubscription;
  TEventSubscription fBusyEventSubscription;
};
