#pragma once

#include "enterednumber.h"
#include "events/events.h"
#include "screens/scanform.h"

#include <map>
#include <memory>

namespace Ui {
class TLabelPrintingItemForm;
}
class QLabel;
class QLineEdit;

// The item card of Label Printing: the found product, the labels already
// queued for it ("Current") and its branch stock level, and two fields, the
// number of labels (preset to 1) and an optional price. Enter in either field
// sends the request for the user (PostLabelPrint).
//
// A quantity the settings refuse is a product code scanned into the quantity
// field: one label is sent (price as entered) and that code is looked up
// next. With a valid quantity, a price the settings refuse is a product code
// scanned into the price field: the labels are sent without a price and that
// code is looked up next. The code is the whole part exactly as entered.
//
// A sending shows no busy overlay and leaves both fields enabled; a failure
// shows its error on this card, which stays open for another Enter.
// Events: label print and error events only from this card.
class TLabelPrintingItemForm : public TScanForm
{
  Q_OBJECT

public:
  TLabelPrintingItemForm(QWidget *owner, TEventPtr<IProductEvent> productEvent, qint32 previousQuantity);
  ~TLabelPrintingItemForm() override;

  QLineEdit *QuantityEdit() const;
  QLineEdit *PriceEdit() const;
  QLabel *CurrentQuantityLabel() const;
  QLabel *StockLevelLabel() const;
  QLabel *StockCodeLabel() const;
  QLabel *Descr1Label() const;
  QLabel *Descr2Label() const;

  // Form handlers (EditSelectAll comes with TScanForm). Key-up of both fields.
  void QuantityEditKeyUp(QObject *sender, quint16 &key, QChar &keyChar, Qt::KeyboardModifiers shift);

  // Event handlers (MainAsync).
  void LabelPrintEvent(const TEventPtr<ILabelPrintEvent> &event);
  void ErrorEvent(const TEventPtr<IErrorEvent> &event);

private:
  // What was entered for one label print event.
  struct TEntry
  {
    TEnteredNumber Quantity;
    TEnteredNumber Price;
  };

  void FormCreate();
  void FormDestroy();

  std::unique_ptr<Ui::TLabelPrintingItemForm> ui;
  TEventSubscription fLabelPrintEventSubscription;
  TEventSubscription fErrorEventSubscription;
  TEventPtr<IProductEvent> fProductEvent;
  // The texts behind each label print event posted here and not yet handled:
  // a next product code is taken from the text, not the value.
  std::map<const ILabelPrintEvent *, TEntry> fEntered;
};
