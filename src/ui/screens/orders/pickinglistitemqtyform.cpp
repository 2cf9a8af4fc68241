#include "pickinglistitemqtyform.h"
#include "ui_pickinglistitemqtyform.h"

#include "pickinglistprogress.h"

#include "events/client.h"
#include "events/task.h"
#include "screens/editbehaviour.h"
#include "screens/nextproductcode.h"
#include "screens/regional.h"
#include "screens/subscriptions.h"
#include "settings/config.h"
#include "shell/delayed.h"
#include "web/iwebmobileclient.h"
#include "web/webpickinglist.h"

#include <QLineEdit>

TPickingListItemQtyForm::TPickingListItemQtyForm(QWidget *owner, std::shared_ptr<TWebPickingList> pickingList,
                                                 TWebPickingListLine *line, const QString &location)
  : TScanForm(owner), ui(std::make_unique<Ui::TPickingListItemQtyForm>()), fPickingList(std::move(pickingList)),
    fLine(line), fLocation(location)
{
  ui->setupUi(this);
  FormCreate();
}

TPickingListItemQtyForm::~TPickingListItemQtyForm()
{
  FormDestroy();
}

QLineEdit *TPickingListItemQtyForm::QuantityEdit() const
{
  return ui->QuantityEdit;
}

void TPickingListItemQtyForm::FormCreate()
{
  CreateLayers(ui->SubLayout);
  TEditBehaviour::SetKeyboard(ui->QuantityEdit, TKeyboardKind::DecimalNumberPad);
  TEditBehaviour::Attach(ui->QuantityEdit)
      ->OnEnter<TScanForm>(this, &TScanForm::EditSelectAll)
      ->OnKeyUp(this, &TPickingListItemQtyForm::QuantityEditKeyUp);

  fQuantityEventSubscription = Subscribe(&TPickingListItemQtyForm::QuantityEvent);
  fErrorEventSubscription = Subscribe(&TPickingListItemQtyForm::ErrorEvent);

  DelayedSetFocus(ui->QuantityEdit);
}

void TPickingListItemQtyForm::FormDestroy()
{
  EndSubscriptions({&fQuantityEventSubscription, &fErrorEventSubscription});
  FreeLayers();
}

void TPickingListItemQtyForm::QuantityEditKeyUp(QObject *, quint16 &key, QChar &, Qt::KeyboardModifiers)
{
  if (key != vkReturn)
    return;
  const QString text = ui->QuantityEdit->text();
  const std::optional<TCurrency> quantity = TRegional::ParseNumber(text);
  if (!quantity) {
    ShowWarning(QStringLiteral("Invalid Quantity"));
    DelayedSetFocus(ui->QuantityEdit);
  } else if (quantity->IsZero()) {
    DelayedSetFocus(ui->QuantityEdit);
  } else {
    auto event = std::make_shared<TQuantityEvent>(this, *quantity);
    fEnteredText[event.get()] = text;
    Bus().Post<IQuantityEvent>(std::move(event));
  }
}

void TPickingListItemQtyForm::QuantityEvent(const TEventPtr<IQuantityEvent> &event)
{
  if (!IsOwnEvent(*event))
    return;

  QString entered;
  if (auto it = fEnteredText.find(event.get()); it != fEnteredText.end()) {
    entered = it->second;
    fEnteredText.erase(it);
  } else {
    entered = TRegional::Number(event->Value());
  }

  TCurrency qty = event->Value();
  QString nextCode;
  if (!Config().IsValidQty(qty)) {
    // Too large to be a quantity: a product code scanned into the field. The
    // line gets 1 and the code, exactly as typed, is looked up next.
    nextCode = NextProductCode(entered, TRegional::Locale());
    qty = TCurrency::FromInt(1);
  }
  ui->QuantityEdit->setText(TRegional::Number(qty));
  fLayers->RemoveAll();

  const QObject *sender = this;  // identity only; the task never touches the card
  std::shared_ptr<TWebPickingList> list = fPickingList;  // keeps the line alive until the task ends
  TWebPickingListLine *line = fLine;
  const qint32 pickNo = list->PickNo;
  const qint32 pluCode = line->PLUCode;
  const QString location = fLocation;
  TTask::RunServerTask(
      sender,
      [list, line, pickNo, pluCode, qty, location] {
        TClient::Execute([&](IWebMobileClient &client) { client.DeliverPickingListLine(pickNo, pluCode, qty, location); });
        // Only a recording the server accepted counts.
        TPickingListProgress::AddPicked(*line, qty);
      },
      [sender, nextCode] {
        if (!nextCode.isEmpty())
          Bus().Post<ICodeEvent>(std::make_shared<TCodeEvent>(sender, nextCode));
        else
          Bus().Post<IFinishedEvent>(std::make_shared<TFinishedEvent>(sender));
      });
}

void TPickingListItemQtyForm::ErrorEvent(const TEventPtr<IErrorEvent> &event)
{
  if (!IsOwnEvent(*event))
    return;
  ShowError(event->Value());
}
