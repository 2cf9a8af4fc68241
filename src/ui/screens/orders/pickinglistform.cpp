#include "pickinglistform.h"
#include "ui_pickinglistform.h"

#include "pickinglistitemform.h"

#include "screens/scanworker.h"
#include "shell/beeper.h"
#include "shell/delayed.h"
#include "shell/editbehaviour.h"
#include "web/iwebmobileclient.h"
#include "web/webpickinglist.h"

#include <QLineEdit>

TPickingListForm::TPickingListForm(QWidget *owner) : TScanForm(owner), ui(std::make_unique<Ui::TPickingListForm>())
{
  ui->setupUi(this);
  FormCreate();
}

TPickingListForm::~TPickingListForm()
{
  FormDestroy();
}

QLineEdit *TPickingListForm::PickNoEdit() const
{
  return ui->PickNoEdit;
}

void TPickingListForm::FormCreate()
{
  CreateLayers(ui->SubLayout);
  TEditBehaviour::SetKeyboard(ui->PickNoEdit, TKeyboardKind::NumberPad);
  TEditBehaviour::Attach(ui->PickNoEdit)
    ->OnEnter<TScanForm>(this, &TScanForm::EditSelectAll)
    ->OnKeyUp(this, &TPickingListForm::PickNoEditKeyUp)
    ->AsCodeField();

  // The product scan screen, pushed before the busy end, keeps the focus.
  SetBusyField(ui->PickNoEdit, TBusyFocus::WhenStackEmpty);
  fPickNoEventSubscription = Subscribe(&TPickingListForm::PickNoEvent);
  fPickingListEventSubscription = Subscribe(&TPickingListForm::PickingListEvent);
  fFinishedEventSubscription = Subscribe(&TPickingListForm::FinishedEvent);

  DelayedSetFocus(ui->PickNoEdit);
}

void TPickingListForm::PickNoEditKeyUp(QObject *, const TEntry &entry)
{
  if (const std::optional<qint32> number =
        SubmitNumber(ui->PickNoEdit, entry, QStringLiteral("Invalid Picking List Number")))
    Bus().Post<IPickNoEvent>(std::make_shared<TPickNoEvent>(this, *number));
}

void TPickingListForm::PickNoEvent(const TEventPtr<IPickNoEvent> &event)
{
  // Taken from any sender: the number drives the chain.
  const qint32 pickNo = event->Value();
  ui->PickNoEdit->setText(QString::number(pickNo));
  fLayers->RemoveAll();
  TScanWorker::Fetch<IPickingListEvent, TPickingListEvent, TWebPickingList>(
    this, [pickNo](IWebMobileClient &client) { return client.GetPickingList(pickNo); });
}

void TPickingListForm::PickingListEvent(const TEventPtr<IPickingListEvent> &event)
{
  // Taken from any sender. The event owns the list: keeping it keeps the
  // list, and so does the ledger, which the product scan screen, its cards
  // and their recordings share.
  fPickingListEvent = event;
  fLedger = std::make_shared<TOrderLedger>(std::shared_ptr<TWebPickingList>(event, &event->Value()));
  fLayers->Add(new TPickingListItemForm(this, fLedger));
  TBeeper::Play(TBeepType::Good);
}

void TPickingListForm::FinishedEvent(const TEventPtr<IFinishedEvent> &)
{
  // Taken from any sender: the quantity card posts it after a recorded pick.
  if (!fLedger || !fLedger->AllPicked())
    return;
  fLayers->RemoveAll();
  ShowInfo(QStringLiteral("All Picked"));
  DelayedSetFocus(ui->PickNoEdit);
}
