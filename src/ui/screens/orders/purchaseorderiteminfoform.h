#pragma once

#include "events/events.h"
#include "screens/scanform.h"
#include "screens/quantityentry.h"

#include <QPointer>

#include <memory>

namespace Ui {
class TPurchaseOrderItemInfoForm;
}
class QLabel;
class QLineEdit;
class TWebProduct;
class TWebPurchaseOrderLine;

// The line quantity card of a purchase order delivery: how many units of the
// matched line arrived. Pushed on the product scan screen's stack
// (TPurchaseOrderItemForm), with the product card below its entry.
//
// The order counts packs, the user counts units. The card shows the units
// already booked ("Previous Units", Delivery + Delivered), the units ordered
// and the pack size, converts the entered units into packs, asks before more
// packs than ordered are booked, and sends the line's new Delivery total to
// the server. Delivery is raised only after the server has accepted it. Then
// a finished event (the product scan screen clears its stack), or, when the
// number was too large for a quantity and so was a product code scanned into
// the field, 1 unit is booked and that code, exactly as entered, is posted as
// the next code to look up.
//
// The units follow the quantity rule of every booking card (TQuantityEntry).
// A line whose pack size is 0 cannot be converted to packs: the booking is
// refused with a warning and nothing is sent.
//
// While the over-delivery question is up the field is disabled; while a
// booking runs it is read-only under the busy overlay (TScanForm::Book), and
// Enter books nothing more until the outcome. A failure shows its error on this card and gives
// the field the focus back with its text selected.
//
// Events: busy, quantity and error events only from this card itself.
class TPurchaseOrderItemInfoForm : public TScanForm
{
  Q_OBJECT

public:
  // `line` shares ownership with the event of order `purchOrdNo`, so a
  // booking still running when the screens have gone writes to a live line.
  // The product is copied into the product card and not kept.
  TPurchaseOrderItemInfoForm(QWidget *owner, qint32 purchOrdNo, std::shared_ptr<TWebPurchaseOrderLine> line,
                             const TWebProduct &product);
  ~TPurchaseOrderItemInfoForm() override;

  QLineEdit *UnitQtyEdit() const;
  QLabel *PreviousLabel() const;
  QLabel *OrderedLabel() const;
  QLabel *PackQtyLabel() const;
  // Beside the field, while typing: "= 2.5 packs", the packs the text as it
  // stands would book (empty when it would book nothing).
  QLabel *PacksPreviewLabel() const;

  // Units into packs of `packQty`, exact to four places: what a booking
  // sends and what the preview shows. Raises EArithmeticError (a pack size
  // of 0 included).
  static TCurrency Packs(TCurrency units, TCurrency packQty);
  // The over-delivery question, while it is shown.
  TMessageForm *MsgForm() const { return fMsgForm.data(); }

  // Form handlers (EditSelectAll comes with TScanForm).
  void UnitQtyEditKeyUp(QObject *sender, quint16 &key, QChar &keyChar, Qt::KeyboardModifiers shift);

  // Event handlers (MainAsync).
  void BusyEvent(const TEventPtr<IBusyEvent> &event);
  void QuantityEvent(const TEventPtr<IQuantityEvent> &event);
  void ErrorEvent(const TEventPtr<IErrorEvent> &event);

private:
  void UnitQtyEdited();
  void FormCreate();
  void FormDestroy();
  // Book `packs` against the line, then look up `nextCode` (if any).
  void Deliver(TCurrency packs, const QString &nextCode);

  std::unique_ptr<Ui::TPurchaseOrderItemInfoForm> ui;
  qint32 fPurchOrdNo;
  std::shared_ptr<TWebPurchaseOrderLine> fLine;
  QString fStockCode;  // of the product scanned, for the outcome
  QPointer<TMessageForm> fMsgForm;
  // What was entered for each pending quantity event: a product code
  // scanned into the field is taken from the text, exactly.
  TQuantityEntry fQuantityEntry;
  TEventSubscription fBusyEventSubscription;
  TEventSubscription fQuantityEventSubscription;
  TEventSubscription fErrorEventSubscription;
};
