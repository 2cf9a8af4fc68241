#include "productlookupform.h"

#include "screens/productinfoform.h"
#include "shell/editbehaviour.h"
#include "screens/scanworker.h"
#include "shell/beeper.h"
#include "shell/delayed.h"
#include "ui_productlookupform.h"

TProductLookupForm::TProductLookupForm(QWidget *owner)
  : TScanForm(owner)
  , ui(std::make_unique<Ui::TProductLookupForm>())
{
  ui->setupUi(this);
  TEditBehaviour::SetKeyboard(ui->CodeEdit, TKeyboardKind::Alphabetic);
  TEditBehaviour::ForceUpperCase(ui->CodeEdit);
  TEditBehaviour::Attach(ui->CodeEdit)
    ->OnEnter(this, &TProductLookupForm::EditSelectAll)
    ->OnKeyUp(this, &TProductLookupForm::CodeEditKeyUp)
    ->AsCodeField();
  FormCreate();
}

TProductLookupForm::~TProductLookupForm()
{
  FormDestroy();
}

void TProductLookupForm::FormCreate()
{
  CreateLayers(ui->SubLayout);
  SetBusyField(ui->CodeEdit, TBusyFocus::Always);
  fCodeEventSubscription = Subscribe(&TProductLookupForm::CodeEvent);
  fProductEventSubscription = Subscribe(&TProductLookupForm::ProductEvent);
  DelayedSetFocus(ui->CodeEdit);
}

QLineEdit *TProductLookupForm::CodeEdit() const
{
  return ui->CodeEdit;
}

void TProductLookupForm::CodeEditKeyUp(QObject *, const TEntry &entry)
{
  SubmitCode(ui->CodeEdit, entry, TEmptyFocus::Now);
}

void TProductLookupForm::CodeEvent(const TEventPtr<ICodeEvent> &event)
{
  if (!IsOwnEvent(*event))
    return;
  ui->CodeEdit->setText(event->Value());
  fLayers->RemoveAll();
  TScanWorker::LookupProduct(this, event->Value());
}

void TProductLookupForm::ProductEvent(const TEventPtr<IProductEvent> &event)
{
  if (!IsOwnEvent(*event))
    return;
  fLayers->Add(new TProductInfoForm(this, event->Value(), ScanLabel().Current().get()));
  TBeeper::Play(TBeepType::Good);
}
