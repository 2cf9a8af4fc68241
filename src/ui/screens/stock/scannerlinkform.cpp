#include "scannerlinkform.h"

#include "scannerlinkitemform.h"
#include "shell/editbehaviour.h"
#include "screens/scanworker.h"
#include "shell/beeper.h"
#include "shell/delayed.h"
#include "ui_scannerlinkform.h"

TScannerLinkForm::TScannerLinkForm(QWidget *owner) : TScanForm(owner), ui(std::make_unique<Ui::TScannerLinkForm>())
{
  ui->setupUi(this);
  TEditBehaviour::SetKeyboard(ui->CodeEdit, TKeyboardKind::Default);
  TEditBehaviour::ForceUpperCase(ui->CodeEdit);
  TEditBehaviour::Attach(ui->CodeEdit)
    ->OnEnter(this, &TScannerLinkForm::EditSelectAll)
    ->OnKeyUp(this, &TScannerLinkForm::CodeEditKeyUp)
    ->AsCodeField();
  FormCreate();
}

TScannerLinkForm::~TScannerLinkForm()
{
  FormDestroy();
}

void TScannerLinkForm::FormCreate()
{
  CreateLayers(ui->SubLayout);
  ShowOutcomes();
  // The item card pushed before the busy end keeps the focus.
  SetBusyField(ui->CodeEdit, TBusyFocus::WhenStackEmpty);
  fCodeEventSubscription = Subscribe(&TScannerLinkForm::CodeEvent);
  fProductEventSubscription = Subscribe(&TScannerLinkForm::ProductEvent);
  fFinishedEventSubscription = Subscribe(&TScannerLinkForm::FinishedEvent);
  DelayedSetFocus(ui->CodeEdit);
}

QLineEdit *TScannerLinkForm::CodeEdit() const
{
  return ui->CodeEdit;
}

void TScannerLinkForm::Clear()
{
  fLayers->RemoveAll();
  ui->CodeEdit->clear();
  DelayedSetFocus(ui->CodeEdit);
}

void TScannerLinkForm::CodeEditKeyUp(QObject *, const TEntry &entry)
{
  SubmitCode(ui->CodeEdit, entry, TEmptyFocus::Delayed);
}

void TScannerLinkForm::CodeEvent(const TEventPtr<ICodeEvent> &event)
{
  // Any sender: the item card posts the next product's code.
  ui->CodeEdit->setText(event->Value());
  fLayers->RemoveAll();
  TScanWorker::LookupProduct(this, event->Value());
}

void TScannerLinkForm::ProductEvent(const TEventPtr<IProductEvent> &event)
{
  // Any sender. The card copies what it needs; the product goes with the event.
  fLayers->Add(new TScannerLinkItemForm(this, event->Value()));
  TBeeper::Play(TBeepType::Good);
}

void TScannerLinkForm::FinishedEvent(const TEventPtr<IFinishedEvent> &event)
{
  // Only the item card shown here ends the task.
  if (!IsFromStack(*event))
    return;
  Clear();
}
