#include "pickinglistitemform.h"
#include "ui_pickinglistitemform.h"

#include "orderprogresslist.h"
#include "orderrefetch.h"
#include "pickinglistitemlocationform.h"

#include "screens/scanworker.h"
#include "shell/beeper.h"
#include "shell/delayed.h"
#include "shell/editbehaviour.h"
#include "web/webpickinglist.h"
#include "web/webproduct.h"

#include <QLineEdit>
#include <QVBoxLayout>

TPickingListItemForm::TPickingListItemForm(QWidget *owner, std::shared_ptr<TOrderLedger> ledger)
  : TScanForm(owner)
  , ui(std::make_unique<Ui::TPickingListItemForm>())
  , fLedger(std::move(ledger))
{
  ui->setupUi(this);
  FormCreate();
}

TPickingListItemForm::~TPickingListItemForm()
{
  FormDestroy();
}

QLineEdit *TPickingListItemForm::CodeEdit() const
{
  return ui->CodeEdit;
}

void TPickingListItemForm::FormCreate()
{
  CreateLayers(ui->SubLayout);
  ShowOutcomes();
  // Back online after an outage: the list is fetched again, and its
  // progress shows what the server has now.
  new TOrderRefetch(this, fLedger);
  fLedger->OnRefreshed(this, [this] { EmptyAreaChanged(); });
  fProgress = new TOrderProgressList(EmptyArea());
  // Under the outcome line, taking the rest of the area.
  static_cast<QVBoxLayout *>(EmptyArea()->layout())->insertWidget(1, fProgress, 1);
  EmptyAreaChanged();
  TEditBehaviour::SetKeyboard(ui->CodeEdit, TKeyboardKind::Alphabetic);
  TEditBehaviour::ForceUpperCase(ui->CodeEdit);
  TEditBehaviour::Attach(ui->CodeEdit)
    ->OnEnter<TScanForm>(this, &TScanForm::EditSelectAll)
    ->OnKeyUp(this, &TPickingListItemForm::CodeEditKeyUp);

  // A card or overlay pushed before the busy end keeps the focus.
  SetBusyField(ui->CodeEdit, TBusyFocus::WhenStackEmpty);
  fCodeEventSubscription = Subscribe(&TPickingListItemForm::CodeEvent);
  fFinishedEventSubscription = Subscribe(&TPickingListItemForm::FinishedEvent);
  fProductEventSubscription = Subscribe(&TPickingListItemForm::ProductEvent);

  DelayedSetFocus(ui->CodeEdit);
}

int TPickingListItemForm::LinesToGo() const
{
  return fLedger->LinesToGo();
}

QString TPickingListItemForm::StockCode(qint32 pluCode) const
{
  const auto it = fProducts.constFind(pluCode);
  return it != fProducts.cend() && !it->first.isEmpty() ? it->first : QString::number(pluCode);
}

void TPickingListItemForm::EmptyAreaChanged()
{
  if (!fProgress || EmptyArea()->isHidden())
    return;
  std::vector<TOrderProgressRow> rows;
  for (const TOrderLedger::TLine &line : fLedger->Lines()) {
    if (line.Total >= line.Qty)
      continue;
    rows.push_back({StockCode(line.PLUCode), fProducts.value(line.PLUCode).second, line.Total, line.Qty});
  }
  const int left = static_cast<int>(rows.size());
  fProgress->SetRows(
    left == 1 ? QStringLiteral("1 line to pick") : QString::number(left) + QStringLiteral(" lines to pick"), rows);
}

void TPickingListItemForm::CodeEditKeyUp(QObject *, quint16 &key, QChar &, Qt::KeyboardModifiers)
{
  if (key != vkReturn)
    return;
  // Sent as it stands (already in capitals, blanks kept); an empty field only
  // gets the focus back.
  SubmitCode(ui->CodeEdit, {ui->CodeEdit->text()}, TEmptyFocus::Delayed);
}

void TPickingListItemForm::CodeEvent(const TEventPtr<ICodeEvent> &event)
{
  // Taken from any sender: the quantity card sends the next product code here.
  const QString code = event->Value();
  ui->CodeEdit->setText(code);
  fLayers->RemoveAll();
  TScanWorker::LookupProduct(this, code);
}

void TPickingListItemForm::FinishedEvent(const TEventPtr<IFinishedEvent> &)
{
  // Taken from any sender: the quantity card posts it after a recorded pick.
  fLayers->RemoveAll();
  ui->CodeEdit->clear();
  DelayedSetFocus(ui->CodeEdit);
}

void TPickingListItemForm::ProductEvent(const TEventPtr<IProductEvent> &event)
{
  // Taken from any sender. The first line of the product, in list order,
  // whatever has been picked of it already.
  const TWebProduct &product = event->Value();
  for (int line = 0; line < fLedger->LineCount(); ++line) {
    if (fLedger->PickingListLine(line).PLUCode == product.PLUCode) {
      fProducts.insert(product.PLUCode, {product.StockCode, product.Descr_1});
      // The cards and their recordings share the ledger, so a recording that
      // ends after the screens have gone still writes to a live list.
      fLayers->Add(new TPickingListItemLocationForm(this, fLedger, line, product));
      TBeeper::Play(TBeepType::Good);
      return;
    }
  }
  ShowWarning(product.StockCode + u' ' + product.Descr_1 + QStringLiteral(" Is Not On This Picking List"));
  DelayedSetFocus(ui->CodeEdit);
}
