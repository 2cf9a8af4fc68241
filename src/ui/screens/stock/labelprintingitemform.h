#pragma once

#include "events/events.h"
#include "screens/productcodes.h"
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
// Both fields follow the quantity rule of every booking card
// (TQuantityEntry: the count as whole numbers, the price as a price). Typed:
// a count above the maximum warns "Quantity Above Maximum 999", a price above
// 9999 "Price Above Maximum 9999", a negative one "Invalid Price"; a whole
// number of 8 or more digits is a product code typed by hand: in the count
// field one label is sent (the price as entered when it is one), in the price
// field the labels are sent without a price, and that code, exactly as
// typed, is looked up next. A scan into either field is a product code: the
// same product adds 1 label to the count (shown big and selected; Enter sends
// the total once), another one sends what the fields held before the scan
// (their warning instead when that sends nothing) and is looked up next.
// Closing the task with a counted total not sent asks first.
//
// While a sending runs the card shows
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
  void QuantityEditKeyUp(QObject *sender, const TEntry &entry);
  // A total counted by scanning is in the count field and not sent yet.
  bool IsCounting() const { return fCounting; }
  bool QueryClose(const std::function<void()> &close) override;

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
  // Why a request is not sent: the warning (empty for a zero count) and the
  // field to fix; no field when it is sent.
  struct TRefusal
  {
    QLineEdit *Field = nullptr;
    QString Warning;
  };
  TRefusal Read(const QString &quantityText, const QString &priceText, TRequest &request) const;

  void FormCreate();
  void Scanned(QLineEdit *field, const TEntry &entry);
  void Post(QLineEdit *field, const TRequest &request);

  std::unique_ptr<Ui::TLabelPrintingItemForm> ui;
  TEventSubscription fLabelPrintEventSubscription;
  TEventPtr<IProductEvent> fProductEvent;
  TProductCodes fProduct;
  bool fCounting = false;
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
