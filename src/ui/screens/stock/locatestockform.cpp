#include "locatestockform.h"

#include "locatestockitemform.h"
#include "events/uiqueue.h"
#include "shell/editbehaviour.h"
#include "screens/scanworker.h"
#include "shell/beeper.h"
#include "shell/delayed.h"
#include "ui_locatestockform.h"

#include <QMouseEvent>

TLocateStockForm::TLocateStockForm(QWidget *owner)
  : TScanForm(owner)
  , ui(std::make_unique<Ui::TLocateStockForm>())
  , fIn(std::make_shared<std::atomic<bool>>(true))
{
  ui->setupUi(this);
  TEditBehaviour::SetKeyboard(ui->CodeEdit, TKeyboardKind::Alphabetic);
  TEditBehaviour::ForceUpperCase(ui->CodeEdit);
  TEditBehaviour::Attach(ui->CodeEdit)
    ->OnEnter(this, &TLocateStockForm::EditSelectAll)
    ->OnKeyUp(this, &TLocateStockForm::CodeEditKeyUp)
    ->AsCodeField();

  // The two areas take the taps; their marks and texts let them through.
  for (QWidget *area : {ui->InLayout, ui->OutLayout}) {
    for (QWidget *child : area->findChildren<QWidget *>())
      child->setAttribute(Qt::WA_TransparentForMouseEvents);
    area->setCursor(Qt::PointingHandCursor);
    area->installEventFilter(this);
  }
  ui->OutSelect->setVisible(false);
  FormCreate();
}

TLocateStockForm::~TLocateStockForm()
{
  FormDestroy();
}

void TLocateStockForm::FormCreate()
{
  CreateLayers(ui->SubLayout);
  ShowOutcomes();
  // A location card pushed before the busy end keeps the focus.
  SetBusyField(ui->CodeEdit, TBusyFocus::WhenStackEmpty);
  fCodeEventSubscription = Subscribe(&TLocateStockForm::CodeEvent);
  fFinishedEventSubscription = Subscribe(&TLocateStockForm::FinishedEvent);
  fProductEventSubscription = Subscribe(&TLocateStockForm::ProductEvent);
  DelayedSetFocus(ui->CodeEdit);
}

QLineEdit *TLocateStockForm::CodeEdit() const
{
  return ui->CodeEdit;
}
QWidget *TLocateStockForm::InLayout() const
{
  return ui->InLayout;
}
QWidget *TLocateStockForm::OutLayout() const
{
  return ui->OutLayout;
}
QWidget *TLocateStockForm::InSelect() const
{
  return ui->InSelect;
}
QWidget *TLocateStockForm::OutSelect() const
{
  return ui->OutSelect;
}

TInFunc TLocateStockForm::InFunc() const
{
  return [cell = fIn] { return cell->load(); };
}

bool TLocateStockForm::eventFilter(QObject *watched, QEvent *event)
{
  if ((watched == ui->InLayout || watched == ui->OutLayout) && event->type() == QEvent::MouseButtonRelease) {
    auto *mouse = static_cast<QMouseEvent *>(event);
    auto *area = static_cast<QWidget *>(watched);
    if (mouse->button() == Qt::LeftButton && area->rect().contains(mouse->position().toPoint())) {
      TUiQueue::Guard([&] { InLayoutClick(watched); });
      return true;
    }
  }
  return TScanForm::eventFilter(watched, event);
}

void TLocateStockForm::InLayoutClick(QObject *sender)
{
  const bool in = sender == ui->InLayout;
  fIn->store(in);
  ui->InSelect->setVisible(in);
  ui->OutSelect->setVisible(!in);
}

void TLocateStockForm::CodeEditKeyUp(QObject *, const TEntry &entry)
{
  SubmitCode(ui->CodeEdit, entry, TEmptyFocus::Delayed);
}

void TLocateStockForm::CodeEvent(const TEventPtr<ICodeEvent> &event)
{
  // Any sender: the quantity card posts the next product's code.
  ui->CodeEdit->setText(event->Value());
  fLayers->RemoveAll();
  TScanWorker::LookupProduct(this, event->Value());
}

void TLocateStockForm::FinishedEvent(const TEventPtr<IFinishedEvent> &)
{
  // Any sender: the booking posts it with the quantity card as sender.
  fLayers->RemoveAll();
  ui->CodeEdit->clear();
  DelayedSetFocus(ui->CodeEdit);
}

void TLocateStockForm::ProductEvent(const TEventPtr<IProductEvent> &event)
{
  // Any sender. The card keeps the event, and with it the product.
  fLayers->Add(new TLocateStockItemForm(this, event, InFunc()));
  TBeeper::Play(TBeepType::Good);
}
