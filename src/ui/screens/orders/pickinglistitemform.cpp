#include "pickinglistitemform.h"
#include "ui_pickinglistitemform.h"

#include "linefields.h"
#include "orderprogresslist.h"
#include "pickinglistitemlocationform.h"

#include "events/client.h"
#include "events/task.h"
#include "shell/editbehaviour.h"
#include "screens/subscriptions.h"
#include "shell/beeper.h"
#include "shell/delayed.h"
#include "web/iwebmobileclient.h"
#include "web/webpickinglist.h"
#include "web/webproduct.h"

#include <QLineEdit>
#include <QVBoxLayout>

TPickingListItemForm::TPickingListItemForm(QWidget *owner, TEventPtr<IPickingListEvent> event)
  : TScanForm(owner)
  , ui(std::make_unique<Ui::TPickingListItemForm>())
  , fPickingListEvent(std::move(event))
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
  fProgress = new TOrderProgressList(EmptyArea());
  // Under the outcome line, taking the rest of the area.
  static_cast<QVBoxLayout *>(EmptyArea()->layout())->insertWidget(1, fProgress, 1);
  EmptyAreaChanged();
  TEditBehaviour::SetKeyboard(ui->CodeEdit, TKeyboardKind::Alphabetic);
  TEditBehaviour::ForceUpperCase(ui->CodeEdit);
  TEditBehaviour::Attach(ui->CodeEdit)
    ->OnEnter<TScanForm>(this, &TScanForm::EditSelectAll)
    ->OnKeyUp(this, &TPickingListItemForm::CodeEditKeyUp);

  fCodeEventSubscription = Subscribe(&TPickingListItemForm::CodeEvent);
  fNotFoundEventSubscription = Subscribe(&TPickingListItemForm::NotFoundEvent);
  fBusyEventSubscription = Subscribe(&TPickingListItemForm::BusyEvent);
  fFinishedEventSubscription = Subscribe(&TPickingListItemForm::FinishedEvent);
  fErrorEventSubscription = Subscribe(&TPickingListItemForm::ErrorEvent);
  fProductEventSubscription = Subscribe(&TPickingListItemForm::ProductEvent);

  DelayedSetFocus(ui->CodeEdit);
}

void TPickingListItemForm::FormDestroy()
{
  EndSubscriptions({&fCodeEventSubscription, &fNotFoundEventSubscription, &fBusyEventSubscription,
                    &fFinishedEventSubscription, &fErrorEventSubscription, &fProductEventSubscription});
  FreeLayers();
}

int TPickingListItemForm::LinesToGo() const
{
  int count = 0;
  for (const TWebPickingListLine &line : fPickingListEvent->Value().Lines)
    count += TLineFields::Picked(line) < line.Qty ? 1 : 0;
  return count;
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
  for (const TWebPickingListLine &line : fPickingListEvent->Value().Lines) {
    const TCurrency picked = TLineFields::Picked(line);
    if (picked >= line.Qty)
      continue;
    rows.push_back({StockCode(line.PLUCode), fProducts.value(line.PLUCode).second, picked, line.Qty});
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
  SubmitCode(ui->CodeEdit, TEmptyFocus::Delayed);
}

void TPickingListItemForm::CodeEvent(const TEventPtr<ICodeEvent> &event)
{
  // Taken from any sender: the quantity card sends the next product code here.
  const QString code = event->Value();
  ui->CodeEdit->setText(code);
  fLayers->RemoveAll();

  const QObject *sender = this;  // identity only; the task never touches the screen
  TTask::RunServerTask(sender, [sender, code] {
    std::unique_ptr<TWebProduct> product;
    TClient::Execute([&](IWebMobileClient &client) { product = client.GetProduct(code); });
    if (product)
      Bus().Post<IProductEvent>(std::make_shared<TProductEvent>(sender, std::move(product)));
    else
      Bus().Post<INotFoundEvent>(std::make_shared<TNotFoundEvent>(sender));
  });
}

void TPickingListItemForm::NotFoundEvent(const TEventPtr<INotFoundEvent> &event)
{
  if (!IsOwnEvent(*event))
    return;
  DelayedSetFocus(ui->CodeEdit);
  ShowNotFound();
}

void TPickingListItemForm::BusyEvent(const TEventPtr<IBusyEvent> &event)
{
  if (!IsOwnEvent(*event))
    return;
  // A card or overlay pushed before the busy end keeps the focus.
  ShowBusy(event->Value(), ui->CodeEdit, TBusyFocus::WhenStackEmpty);
}

void TPickingListItemForm::FinishedEvent(const TEventPtr<IFinishedEvent> &)
{
  // Taken from any sender: the quantity card posts it after a recorded pick.
  fLayers->RemoveAll();
  ui->CodeEdit->clear();
  DelayedSetFocus(ui->CodeEdit);
}

void TPickingListItemForm::ErrorEvent(const TEventPtr<IErrorEvent> &event)
{
  if (!IsOwnEvent(*event))
    return;
  ShowError(event->Value());
}

void TPickingListItemForm::ProductEvent(const TEventPtr<IProductEvent> &event)
{
  // Taken from any sender. The first line of the product, in list order,
  // whatever has been picked of it already.
  const TWebProduct &product = event->Value();
  TWebPickingList &list = fPickingListEvent->Value();
  for (TWebPickingListLine &line : list.Lines) {
    if (line.PLUCode == product.PLUCode) {
      fProducts.insert(product.PLUCode, {product.StockCode, product.Descr_1});
      // The cards and their recordings share the list's event through the
      // line, so a recording that ends after the screens have gone still
      // writes to a live line.
      std::shared_ptr<TWebPickingListLine> shared(fPickingListEvent, &line);
      fLayers->Add(new TPickingListItemLocationForm(this, list.PickNo, std::move(shared), product));
      TBeeper::Play(TBeepType::Good);
      return;
    }
  }
  ShowWarning(product.StockCode + u' ' + product.Descr_1 + QStringLiteral(" Is Not On This Picking List"));
  DelayedSetFocus(ui->CodeEdit);
}
