#include "locatestockitemform.h"

#include "locatestockitemqtyform.h"
#include "shell/editbehaviour.h"
#include "shell/regional.h"
#include "settings/config.h"
#include "shell/beeper.h"
#include "shell/delayed.h"
#include "ui_locatestockitemform.h"
#include "web/webproduct.h"

TLocateStockItemForm::TLocateStockItemForm(QWidget *owner, TEventPtr<IProductEvent> productEvent, TInFunc inFunc)
  : TScanForm(owner)
  , ui(std::make_unique<Ui::TLocateStockItemForm>())
  , fInFunc(std::move(inFunc))
  , fProductEvent(std::move(productEvent))
{
  ui->setupUi(this);
  setWindowTitle(QString());

  const TWebProduct &product = fProductEvent->Value();
  ui->StockCodeLabel->setText(product.StockCode);
  ui->Descr1Label->setText(product.Descr_1);
  ui->Descr2Label->setText(product.Descr_2);
  ui->StockLevelLabel->setText(TRegional::Number(product.BranchStockLevel(Config().BranchCode())));

  TEditBehaviour::SetKeyboard(ui->LocationEdit, TKeyboardKind::Alphabetic);
  TEditBehaviour::ForceUpperCase(ui->LocationEdit);
  TEditBehaviour::Attach(ui->LocationEdit)
    ->OnEnter(this, &TLocateStockItemForm::EditSelectAll)
    ->OnKeyUp(this, &TLocateStockItemForm::LocationEditKeyUp);
  FormCreate();
}

TLocateStockItemForm::~TLocateStockItemForm()
{
  FormDestroy();
}

void TLocateStockItemForm::FormCreate()
{
  CreateLayers(ui->SubLayout);
  fLocationEventSubscription = Subscribe(&TLocateStockItemForm::LocationEvent);
  DelayedSetFocus(ui->LocationEdit);
}

QLineEdit *TLocateStockItemForm::LocationEdit() const
{
  return ui->LocationEdit;
}
QLabel *TLocateStockItemForm::StockCodeLabel() const
{
  return ui->StockCodeLabel;
}
QLabel *TLocateStockItemForm::Descr1Label() const
{
  return ui->Descr1Label;
}
QLabel *TLocateStockItemForm::Descr2Label() const
{
  return ui->Descr2Label;
}
QLabel *TLocateStockItemForm::StockLevelLabel() const
{
  return ui->StockLevelLabel;
}

void TLocateStockItemForm::LocationEditKeyUp(QObject *, const TEntry &entry)
{
  const QString location = ui->LocationEdit->text();
  if (location.isEmpty()) {
    DelayedSetFocus(ui->LocationEdit);
    return;
  }
  SubmitLocation(ui->LocationEdit, entry, location);
}

void TLocateStockItemForm::LocationEvent(const TEventPtr<ILocationEvent> &)
{
  // Any sender; the location is the one in the field now. The stack is not
  // cleared: a further location stacks a further quantity card.
  fLayers->Add(new TLocateStockItemQtyForm(this, fProductEvent, ui->LocationEdit->text(), fInFunc));
  TBeeper::Play(TBeepType::Good);
}
