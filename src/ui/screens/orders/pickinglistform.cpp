#include "pickinglistform.h"
#include "ui_pickinglistform.h"

#include "pickinglistitemform.h"
#include "linefields.h"

#include "events/task.h"
#include "shell/beeper.h"
#include "shell/delayed.h"
#include "shell/editbehaviour.h"
#include "shell/regional.h"
#include "screens/subscriptions.h"
#include "events/client.h"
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
    ->OnKeyUp(this, &TPickingListForm::PickNoEditKeyUp);

  fPickNoEventSubscription = Subscribe(&TPickingListForm::PickNoEvent);
  fErrorEventSubscription = Subscribe(&TPickingListForm::ErrorEvent);
  fBusyEventSubscription = Subscribe(&TPickingListForm::BusyEvent);
  fNotFoundEventSubscription = Subscribe(&TPickingListForm::NotFoundEvent);
  fPickingListEventSubscription = Subscribe(&TPickingListForm::PickingListEvent);
  fFinishedEventSubscription = Subscribe(&TPickingListForm::FinishedEvent);

  DelayedSetFocus(ui->PickNoEdit);
}

void TPickingListForm::FormDestroy()
{
  EndSubscriptions({&fPickNoEventSubscription, &fErrorEventSubscription, &fBusyEventSubscription,
                    &fNotFoundEventSubscription, &fPickingListEventSubscription, &fFinishedEventSubscription});
  FreeLayers();
}

void TPickingListForm::PickNoEditKeyUp(QObject *, quint16 &key, QChar &, Qt::KeyboardModifiers)
{
  if (key != vkReturn)
    return;
  // A whole 32-bit number, sign allowed, leading zeros ignored ("007" is 7).
  const std::optional<qint32> number = TRegional::ParseInteger(ui->PickNoEdit->text());
  if (!number) {
    ShowWarning(QStringLiteral("Invalid Picking List Number"));
    DelayedSetFocus(ui->PickNoEdit);
  } else if (*number == 0) {
    DelayedSetFocus(ui->PickNoEdit);
  } else {
    Bus().Post<IPickNoEvent>(std::make_shared<TPickNoEvent>(this, *number));
  }
}

void TPickingListForm::PickNoEvent(const TEventPtr<IPickNoEvent> &event)
{
  // Taken from any sender: the number drives the chain.
  const qint32 pickNo = event->Value();
  ui->PickNoEdit->setText(QString::number(pickNo));
  fLayers->RemoveAll();

  const QObject *sender = this;  // identity only; the task never touches the screen
  TTask::RunServerTask(sender, [sender, pickNo] {
    std::unique_ptr<TWebPickingList> list;
    TClient::Execute([&](IWebMobileClient &client) { list = client.GetPickingList(pickNo); });
    if (list)
      Bus().Post<IPickingListEvent>(std::make_shared<TPickingListEvent>(sender, std::move(list)));
    else
      Bus().Post<INotFoundEvent>(std::make_shared<TNotFoundEvent>(sender));
  });
}

void TPickingListForm::ErrorEvent(const TEventPtr<IErrorEvent> &event)
{
  if (!IsOwnEvent(*event))
    return;
  ShowError(event->Value());
}

void TPickingListForm::BusyEvent(const TEventPtr<IBusyEvent> &event)
{
  if (!IsOwnEvent(*event))
    return;
  // A card or overlay pushed before the busy end keeps the focus.
  ShowBusy(event->Value(), ui->PickNoEdit, TBusyFocus::WhenStackEmpty);
}

void TPickingListForm::NotFoundEvent(const TEventPtr<INotFoundEvent> &event)
{
  if (!IsOwnEvent(*event))
    return;
  ShowNotFound();
  DelayedSetFocus(ui->PickNoEdit);
}

void TPickingListForm::PickingListEvent(const TEventPtr<IPickingListEvent> &event)
{
  // Taken from any sender. The event owns the list: keeping it keeps the list.
  fPickingListEvent = event;
  fLayers->Add(new TPickingListItemForm(this, fPickingListEvent));
  TBeeper::Play(TBeepType::Good);
}

void TPickingListForm::FinishedEvent(const TEventPtr<IFinishedEvent> &)
{
  // Taken from any sender: the quantity card posts it after a recorded pick.
  if (!fPickingListEvent || !TLineFields::AllPicked(fPickingListEvent->Value()))
    return;
  fLayers->RemoveAll();
  ShowInfo(QStringLiteral("All Picked"));
  DelayedSetFocus(ui->PickNoEdit);
}
