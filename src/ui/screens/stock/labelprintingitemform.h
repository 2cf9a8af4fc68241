#pragma once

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
// The label count follows the quantity rule of every booking card
// (TQuantityEntry, whole numbers only). While a sending runs the card shows
// the busy overlay (the standard busy handling without a busy field), the
// field whose Enter sent it is read-only and neither field sends again until
// the outcome (TScanForm::Book); a failure shows its error on this card,
// which stays open for another Enter, and gives that field the focus back
// with its text selected.
// Events: busy, not-found, label print and error events only from this card.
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

private:
  // One label request read from the two fields.
  struct TRequest
  {
    qint32 Quantity = 0;
    TCurrency Price;
    QString NextCode;  // a product code scanned into one of the fields
  };
  enum class TRefusal { None, InvalidQuantity, ZeroQuantity, InvalidPrice };
  static TRefusal Read(const QString &quantityText, const QString &priceText, TRequest &request);

  void FormCreate();

  std::unique_ptr<Ui::TLabelPrintingItemForm> ui;
  TEventSubscription fLabelPrintEventSubscription;
  TEventPtr<IProductEvent> fProductEvent;
  qint32 fPreviousQuantity = 0;  // the labels queued before, as shown
  // The request behind each label print event posted here and not yet
  // handled (a next product code is taken from the text, not the value), and
  // the field whose Enter sent it.
  struct TPending
  {
    TRequest Request;
    QLineEdit *Field;
  };
  std::map<const ILabelPrintEvent *, TPending> fEntered;
};
