#pragma once

#include "events/events.h"
#include "screens/scanform.h"
#include "screens/quantityentry.h"

#include <QString>

#include <memory>

namespace Ui {
class TPickingListItemQtyForm;
}
class QLineEdit;
class TWebPickingListLine;

// The quantity step of a pick: asks for the quantity and records it, with the
// location from the location card, against the line on the server
// (DeliverPickingListLine). Only after the server accepted it is the quantity
// added to the line's Picked; then the picking chain is told to go on: a
// finished event, or the next product code when a product was scanned into
// the quantity field (a number the settings refuse as a quantity: the line is
// recorded with 1 and the number's whole part, exactly as typed, is looked up
// next).
//
// The quantity follows the rule of every booking card (TQuantityEntry). While
// a recording runs the card shows the busy overlay and the field is
// read-only; Enter records nothing more until the outcome (TScanForm::Book),
// so a line is never picked twice by one entry. A failure shows its error on this card (with the
// warning that it may have been recorded when the answer was lost) and gives
// the field the focus back with its text selected.
//
// Events: busy, quantity and error events only from this card.
class TPickingListItemQtyForm : public TScanForm
{
  Q_OBJECT

public:
  // `line` shares ownership with the event that delivered list `pickNo`: a
  // recording keeps it alive until it ends.
  TPickingListItemQtyForm(QWidget *owner, qint32 pickNo, std::shared_ptr<TWebPickingListLine> line,
                          const QString &location);
  ~TPickingListItemQtyForm() override;

  QLineEdit *QuantityEdit() const;
  QString Location() const { return fLocation; }

  // Form handlers (EditSelectAll comes with TScanForm).
  void QuantityEditKeyUp(QObject *sender, quint16 &key, QChar &keyChar, Qt::KeyboardModifiers shift);

  // Event handlers (MainAsync).
  void BusyEvent(const TEventPtr<IBusyEvent> &event);
  void QuantityEvent(const TEventPtr<IQuantityEvent> &event);
  void ErrorEvent(const TEventPtr<IErrorEvent> &event);

private:
  void FormCreate();
  void FormDestroy();

  std::unique_ptr<Ui::TPickingListItemQtyForm> ui;
  qint32 fPickNo;
  std::shared_ptr<TWebPickingListLine> fLine;
  QString fLocation;
  // What was entered for each quantity event posted here and not yet
  // handled: the next product code is taken from the text, not the value.
  TQuantityEntry fQuantityEntry;
  TEventSubscription fBusyEventSubscription;
  TEventSubscription fQuantityEventSubscription;
  TEventSubscription fErrorEventSubscription;
};
