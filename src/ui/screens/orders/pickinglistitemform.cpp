#include "pickinglistitemform.h"
#include "ui_pickinglistitemform.h"

#include "orderprogresslist.h"
#include "orderrefetch.h"
#include "pickinglistitemlocationform.h"

#include "screens/scanworker.h"
#include "shell/beeper.h"
#include "shell/delayed.h"
#include "events/uiqueue.h"
#include "shell/editbehaviour.h"
#include "web/webpickinglist.h"
#include "web/webproduct.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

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
  // The children go after this class's members: nothing of theirs may call
  // back into it, and no fetch goes on.
  if (fProgress)
    fProgress->disconnect(this);
  fNames->Stop();
}

QLineEdit *TPickingListItemForm::CodeEdit() const
{
  return ui->CodeEdit;
}

void TPickingListItemForm::FormCreate()
{
  CreateLayers(ui->SubLayout);
  ShowOutcomes();
  fNames = new TPickingListNames(this);
  // Back online after an outage: the list is fetched again, and its
  // progress shows what the server has now.
  new TOrderRefetch(this, fLedger);
  fLedger->OnRefreshed(this, [this] { EmptyAreaChanged(); });
  fProgress = new TOrderProgressList(EmptyArea());
  fProgress->SetNames([names = QPointer<TPickingListNames>(fNames)](qint32 pluCode) {
    return names ? names->Name(pluCode) : std::nullopt;
  });
  connect(fNames, &TPickingListNames::Arrived, fProgress, &TOrderProgressList::NamesChanged);
  connect(fProgress, &TOrderProgressList::InViewChanged, this,
          [this] { TUiQueue::Guard([this] { ProgressInViewChanged(); }); });
  // Under the outcome line, taking the rest of the area.
  static_cast<QVBoxLayout *>(EmptyArea()->layout())->insertWidget(1, fProgress, 1);
  EmptyAreaChanged();
  // The first lines to pick are named as soon as they can be; the rest as
  // they come into view or are scanned.
  std::vector<qint32> first;
  for (int row = 0; row < fProgress->RowCount() && row < kFirstLines; ++row)
    if (const qint32 pluCode = fProgress->RowPLUCode(row);
        std::find(first.begin(), first.end(), pluCode) == first.end())
      first.push_back(pluCode);
  fNames->Want(std::move(first));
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
  const std::optional<TPickingListNames::TName> name = fNames->Name(pluCode);
  return name ? name->first : QString::number(pluCode);
}

void TPickingListItemForm::PickRecorded(const QString &location)
{
  fPreviousLocation = location;
}

void TPickingListItemForm::ProgressInViewChanged()
{
  if (!fProgress || !fNames)
    return;
  std::vector<qint32> inView;
  if (const std::optional<std::pair<int, int>> rows = fProgress->RowsInView())
    for (int row = rows->first; row <= rows->second; ++row)
      inView.push_back(fProgress->RowPLUCode(row));
  fNames->InView(std::move(inView));
}

void TPickingListItemForm::EmptyAreaChanged()
{
  if (!fProgress || EmptyArea()->isHidden())
    return;
  std::vector<TOrderProgressRow> rows;
  for (const TOrderLedger::TLine &line : fLedger->Lines()) {
    if (line.Total >= line.Qty)
      continue;
    // Named when the row is shown, by the names known then.
    rows.push_back({QString::number(line.PLUCode), QString(), line.Total, line.Qty, line.PLUCode});
  }
  const int left = static_cast<int>(rows.size());
  fProgress->SetRows(left == 1 ? QStringLiteral("1 line to pick")
                               : QString::number(left) + QStringLiteral(" lines to pick"),
                     std::move(rows));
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
  // The server has answered: names that could not be fetched are tried again.
  fNames->Resume();
  fLayers->RemoveAll();
  ui->CodeEdit->clear();
  DelayedSetFocus(ui->CodeEdit);
}

void TPickingListItemForm::ProductEvent(const TEventPtr<IProductEvent> &event)
{
  // Taken from any sender. The first line of the product, in list order,
  // whatever has been picked of it already.
  const TWebProduct &product = event->Value();
  // The server has answered: names that could not be fetched are tried again.
  fNames->Resume();
  for (int line = 0; line < fLedger->LineCount(); ++line) {
    if (fLedger->PickingListLine(line).PLUCode == product.PLUCode) {
      fNames->Learn(product);
      // The cards and their recordings share the ledger, so a recording that
      // ends after the screens have gone still writes to a live list.
      fLayers->Add(new TPickingListItemLocationForm(this, fLedger, line, product, fPreviousLocation));
      TBeeper::Play(TBeepType::Good);
      return;
    }
  }
  ShowWarning(product.StockCode + u' ' + product.Descr_1 + QStringLiteral(" Is Not On This Picking List"));
  DelayedSetFocus(ui->CodeEdit);
}
