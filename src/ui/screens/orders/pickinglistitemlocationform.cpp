#include "pickinglistitemlocationform.h"
#include "ui_pickinglistitemlocationform.h"

#include "pickinglistitemqtyform.h"

#include "shell/editbehaviour.h"
#include "shell/regional.h"
#include "settings/config.h"
#include "shell/beeper.h"
#include "shell/delayed.h"
#include "web/webpickinglistline.h"
#include "web/webproduct.h"

#include <QLineEdit>

TPickingListItemLocationForm::TPickingListItemLocationForm(QWidget *owner, std::shared_ptr<TOrderLedger> ledger,
                                                           int line, const TWebProduct &product,
                                                           const QString &previousLocation)
  : TScanForm(owner)
  , ui(std::make_unique<Ui::TPickingListItemLocationForm>())
  , fLedger(std::move(ledger))
  , fLine(line)
  , fProduct(product)
  , fPreset(previousLocation)
{
  ui->setupUi(this);
  ShowFigures();
  // The list fetched again (after an outage) shows here as well.
  fLedger->OnRefreshed(this, [this] { ShowFigures(); });
  ui->StockCodeLabel->setText(product.StockCode);
  ui->StockLevelLabel->setText(TRegional::Number(product.BranchStockLevel(Config().BranchCode())));
  ui->Descr1Label->setText(product.Descr_1);
  ui->Descr2Label->setText(product.Descr_2);
  // Selected when the field takes the focus, so the next scan replaces it.
  ui->LocationEdit->setText(fPreset);
  FormCreate();
}

void TPickingListItemLocationForm::ShowFigures()
{
  ui->TotalQuantityLabel->setText(TRegional::Number(fLedger->PickingListLine(fLine).Qty));
  ui->PickedLabel->setText(TRegional::Number(fLedger->Total(fLine)));
}

TPickingListItemLocationForm::~TPickingListItemLocationForm()
{
  FormDestroy();
}

QLineEdit *TPickingListItemLocationForm::LocationEdit() const
{
  return ui->LocationEdit;
}
QLabel *TPickingListItemLocationForm::TotalQuantityLabel() const
{
  return ui->TotalQuantityLabel;
}
QLabel *TPickingListItemLocationForm::PickedLabel() const
{
  return ui->PickedLabel;
}
QLabel *TPickingListItemLocationForm::StockLevelLabel() const
{
  return ui->StockLevelLabel;
}
QLabel *TPickingListItemLocationForm::StockCodeLabel() const
{
  return ui->StockCodeLabel;
}
QLabel *TPickingListItemLocationForm::Descr1Label() const
{
  return ui->Descr1Label;
}
QLabel *TPickingListItemLocationForm::Descr2Label() const
{
  return ui->Descr2Label;
}

void TPickingListItemLocationForm::FormCreate()
{
  CreateLayers(ui->SubLayout);
  TEditBehaviour::SetKeyboard(ui->LocationEdit, TKeyboardKind::Alphabetic);
  TEditBehaviour::ForceUpperCase(ui->LocationEdit);
  TEditBehaviour::Attach(ui->LocationEdit)
    ->OnEnter<TScanForm>(this, &TScanForm::EditSelectAll)
    ->OnKeyUp(this, &TPickingListItemLocationForm::LocationEditKeyUp);

  fLocationEventSubscription = Subscribe(&TPickingListItemLocationForm::LocationEvent);

  DelayedSetFocus(ui->LocationEdit);
}

void TPickingListItemLocationForm::LocationEditKeyUp(QObject *, const TEntry &entry)
{
  EnterLocation(entry);
}

void TPickingListItemLocationForm::EnterLocation(const TEntry &entry)
{
  const bool scanned = entry.Kind == TEntryKind::Scanned;
  if (scanned && entry.Text.isEmpty() && !fPreset.isEmpty() && ui->LocationEdit->text() == fPreset) {
    // A scanner's extra Enter, not the user's word: the preset stays
    // selected for a scan or a typed Enter.
    DelayedSetFocus(ui->LocationEdit);
    return;
  }
  if (scanned && !entry.Text.isEmpty())
    ui->LocationEdit->setText(TEditBehaviour::Shown(ui->LocationEdit, entry.Text));
  // With no mask every text is a location, the empty one included.
  const QString location = ui->LocationEdit->text();
  SubmitLocation(ui->LocationEdit, entry, location);
}

void TPickingListItemLocationForm::LocationEvent(const TEventPtr<ILocationEvent> &event)
{
  // Taken from any sender. The stack is not cleared: a second Enter stacks a
  // second quantity card over the first.
  fLayers->Add(new TPickingListItemQtyForm(this, fLedger, fLine, event->Value(), fProduct));
  TBeeper::Play(TBeepType::Good);
}
