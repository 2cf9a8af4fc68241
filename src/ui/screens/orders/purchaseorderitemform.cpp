#include "purchaseorderitemform.h"
#include "ui_purchaseorderitemform.h"

#include "orderprogresslist.h"
#include "orderrefetch.h"

#include "purchaseorderiteminfoform.h"
#include "selectproductform.h"

#include "screens/scanworker.h"
#include "shell/beeper.h"
#include "shell/delayed.h"
#include "shell/editbehaviour.h"
#include "values/earithmeticerror.h"
#include "web/iwebmobileclient.h"
#include "web/webproduct.h"
#include "web/webpurchaseorder.h"

#include <QLineEdit>
#include <QVBoxLayout>

TPurchaseOrderItemForm::TPurchaseOrderItemForm(QWidget *owner, TEventPtr<IPurchaseOrderEvent> event)
  : TScanForm(owner)
  , ui(std::make_unique<Ui::TPurchaseOrderItemForm>())
  , fPurchaseOrderEvent(std::move(event))
  , fLedger(std::make_shared<TOrderLedger>(
      std::shared_ptr<TWebPurchaseOrder>(fPurchaseOrderEvent, &fPurchaseOrderEvent->Value())))
{
  ui->setupUi(this);
  TEditBehaviour::SetKeyboard(ui->CodeEdit, TKeyboardKind::Alphabetic);
  TEditBehaviour::ForceUpperCase(ui->CodeEdit);
  TEditBehaviour::Attach(ui->CodeEdit)
    ->OnEnter(this, &TPurchaseOrderItemForm::EditSelectAll)
    ->OnKeyUp(this, &TPurchaseOrderItemForm::CodeEditKeyUp);
  FormCreate();
}

TPurchaseOrderItemForm::~TPurchaseOrderItemForm()
{
  FormDestroy();
}

void TPurchaseOrderItemForm::EmptyAreaChanged()
{
  if (!fProgress || EmptyArea()->isHidden())
    return;
  // In packs, as the order has them: delivered before plus this delivery.
  std::vector<TOrderProgressRow> rows;
  const std::vector<TOrderLedger::TLine> totals = fLedger->Lines();
  for (int i = 0; i < fLedger->LineCount(); ++i) {
    const TOrderLedger::TLine &line = totals[static_cast<size_t>(i)];
    TCurrency delivered = line.Before;
    try {
      delivered = delivered + line.Total;
    } catch (const EArithmeticError &) {
      // A server's figure at the edge of the range: shown as it came.
    }
    rows.push_back(
      {QString::number(line.PLUCode), fLedger->PurchaseOrderLine(i).Descr1, delivered, line.Qty, line.PLUCode});
  }
  fProgress->SetRows(QStringLiteral("Delivered / ordered packs"), rows);
}

QLineEdit *TPurchaseOrderItemForm::CodeEdit() const
{
  return ui->CodeEdit;
}

void TPurchaseOrderItemForm::FormCreate()
{
  CreateLayers(ui->SubLayout);
  ShowOutcomes();
  // Back online after an outage: the order is fetched again, and its
  // progress shows what the server has now.
  new TOrderRefetch(this, fLedger);
  fLedger->OnRefreshed(this, [this] { EmptyAreaChanged(); });
  fProgress = new TOrderProgressList(EmptyArea());
  // Under the outcome line, taking the rest of the area.
  static_cast<QVBoxLayout *>(EmptyArea()->layout())->insertWidget(1, fProgress, 1);
  EmptyAreaChanged();
  // A card or overlay pushed before the busy end keeps the focus.
  SetBusyField(ui->CodeEdit, TBusyFocus::WhenStackEmpty);
  fCodeEventSubscription = Subscribe(&TPurchaseOrderItemForm::CodeEvent);
  fFinishedEventSubscription = Subscribe(&TPurchaseOrderItemForm::FinishedEvent);
  fProductEventSubscription = Subscribe(&TPurchaseOrderItemForm::ProductEvent);
  fPurchaseOrderLineEventSubscription = Subscribe(&TPurchaseOrderItemForm::PurchaseOrderLineEvent);
  DelayedSetFocus(ui->CodeEdit);
}

void TPurchaseOrderItemForm::CodeEditKeyUp(QObject *, quint16 &key, QChar &, Qt::KeyboardModifiers)
{
  if (key != vkReturn)
    return;
  SubmitCode(ui->CodeEdit, {ui->CodeEdit->text()}, TEmptyFocus::Delayed);
}

void TPurchaseOrderItemForm::CodeEvent(const TEventPtr<ICodeEvent> &event)
{
  // Taken from any sender: the line quantity card sends the next product code
  // here, and the barcode step the code it has just added.
  const QString code = event->Value();
  ui->CodeEdit->setText(code);
  fLayers->RemoveAll();
  TScanWorker::LookupProduct(this, code);
}

void TPurchaseOrderItemForm::NotFoundShown()
{
  fMsgForm = fLayers->Add(TMessageForm::YesNo(
    this, QStringLiteral("Add New Barcode To Product On This Purchase Order?"), [this](bool answer) {
      fLayers->Remove(fMsgForm.data());
      if (answer)
        fLayers->Add(new TSelectProductForm(this, fPurchaseOrderEvent->Value()));
    }));
}

void TPurchaseOrderItemForm::FinishedEvent(const TEventPtr<IFinishedEvent> &)
{
  // Taken from any sender: Cancel on the line selection card and a finished
  // booking both end here.
  fLayers->RemoveAll();
  ui->CodeEdit->clear();
  DelayedSetFocus(ui->CodeEdit);
}

void TPurchaseOrderItemForm::ProductEvent(const TEventPtr<IProductEvent> &event)
{
  // Taken from any sender. The first line of the product, in line order.
  const TWebProduct &product = event->Value();
  for (int line = 0; line < fLedger->LineCount(); ++line) {
    if (fLedger->PurchaseOrderLine(line).PLUCode == product.PLUCode) {
      // The card and its booking share the order's ledger, so a booking that
      // ends after the screens have gone still writes to a live ledger.
      fLayers->Add(new TPurchaseOrderItemInfoForm(this, fLedger, line, product));
      TBeeper::Play(TBeepType::Good);
      return;
    }
  }
  ShowWarning(product.StockCode + u' ' + product.Descr_1 + QStringLiteral(" Is Not On This Purchase Order"));
  DelayedSetFocus(ui->CodeEdit);
}

void TPurchaseOrderItemForm::PurchaseOrderLineEvent(const TEventPtr<IPurchaseOrderLineEvent> &event)
{
  // Only a line of this screen's own order: the event merely points at its
  // line, and the line of another order may be gone already.
  const TWebPurchaseOrderLine &chosen = event->Value();
  if (fLedger->IndexOf(chosen) < 0 || IsBooking())
    return;
  // Offline: the list stays up for another try once the connection is back.
  if (RefuseBookingOffline(ui->CodeEdit))
    return;

  fLayers->RemoveAll();
  // The code the server did not know: the lookup put it into the field, and
  // the field stays disabled while the barcode is posted.
  const QString code = ui->CodeEdit->text();
  const qint32 pluCode = chosen.PLUCode;
  const QString done =
    QStringLiteral("Barcode ") + code + QStringLiteral(" added to ") + QString::number(pluCode) + u' ' + chosen.Descr1;
  Book(ui->CodeEdit,
       {TBookingRecord::TNewBarcode{code, pluCode},
        [code, pluCode](IWebMobileClient &client, TBookingRecord &) { client.PostBarcode(code, pluCode); },
        [done](const TBookingRecord &) { return done; }},
       code);
}
