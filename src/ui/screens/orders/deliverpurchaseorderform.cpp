#include "deliverpurchaseorderform.h"
#include "ui_deliverpurchaseorderform.h"

#include "purchaseorderitemform.h"

#include "shell/editbehaviour.h"
#include "screens/scanworker.h"
#include "shell/beeper.h"
#include "shell/delayed.h"
#include "web/iwebmobileclient.h"
#include "web/webpurchaseorder.h"

#include <QLineEdit>

TDeliverPurchaseOrderForm::TDeliverPurchaseOrderForm(QWidget *owner)
  : TScanForm(owner)
  , ui(std::make_unique<Ui::TDeliverPurchaseOrderForm>())
{
  ui->setupUi(this);
  TEditBehaviour::SetKeyboard(ui->PONoEdit, TKeyboardKind::NumberPad);
  TEditBehaviour::Attach(ui->PONoEdit)
    ->OnEnter(this, &TDeliverPurchaseOrderForm::EditSelectAll)
    ->OnKeyUp(this, &TDeliverPurchaseOrderForm::PONoEditKeyUp)
    ->AsCodeField();
  FormCreate();
}

TDeliverPurchaseOrderForm::~TDeliverPurchaseOrderForm()
{
  FormDestroy();
}

QLineEdit *TDeliverPurchaseOrderForm::PONoEdit() const
{
  return ui->PONoEdit;
}

void TDeliverPurchaseOrderForm::FormCreate()
{
  CreateLayers(ui->SubLayout);
  // The product scan screen, pushed before the busy end, keeps the focus.
  SetBusyField(ui->PONoEdit, TBusyFocus::WhenStackEmpty);
  fPONoEventSubscription = Subscribe(&TDeliverPurchaseOrderForm::PONoEvent);
  fPurchaseOrderEventSubscription = Subscribe(&TDeliverPurchaseOrderForm::PurchaseOrderEvent);
  DelayedSetFocus(ui->PONoEdit);
}

void TDeliverPurchaseOrderForm::PONoEditKeyUp(QObject *, const TEntry &entry)
{
  if (const std::optional<qint32> number =
        SubmitNumber(ui->PONoEdit, entry, QStringLiteral("Invalid Purchase Order Number")))
    Bus().Post<IPONOEvent>(std::make_shared<TPONoEvent>(this, *number));
}

void TDeliverPurchaseOrderForm::PONoEvent(const TEventPtr<IPONOEvent> &event)
{
  const qint32 poNo = event->Value();
  ui->PONoEdit->setText(QString::number(poNo));
  // An earlier product scan screen goes, and with it the order it holds.
  fLayers->RemoveAll();
  TScanWorker::Fetch<IPurchaseOrderEvent, TPurchaseOrderEvent, TWebPurchaseOrder>(
    this, [poNo](IWebMobileClient &client) { return client.GetPurchaseOrder(poNo); });
}

void TDeliverPurchaseOrderForm::PurchaseOrderEvent(const TEventPtr<IPurchaseOrderEvent> &event)
{
  fLayers->Add(new TPurchaseOrderItemForm(this, event));
  TBeeper::Play(TBeepType::Good);
}
