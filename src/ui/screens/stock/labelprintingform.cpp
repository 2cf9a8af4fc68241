#include "labelprintingform.h"

#include "events/uiqueue.h"
#include "labelprintingitemform.h"
#include "shell/editbehaviour.h"
#include "screens/scanworker.h"
#include "settings/config.h"
#include "shell/beeper.h"
#include "shell/delayed.h"
#include "shell/messageform.h"
#include "ui_labelprintingform.h"
#include "web/iwebmobileclient.h"
#include "web/weblabelprint.h"
#include "web/webproduct.h"

#include <QPushButton>

TLabelPrintingForm::TLabelPrintingForm(QWidget *owner)
  : TScanForm(owner)
  , ui(std::make_unique<Ui::TLabelPrintingForm>())
  , fQuantity(std::make_shared<std::atomic<qint32>>(0))
{
  ui->setupUi(this);
  TEditBehaviour::SetKeyboard(ui->CodeEdit, TKeyboardKind::Alphabetic);
  TEditBehaviour::ForceUpperCase(ui->CodeEdit);
  TEditBehaviour::Attach(ui->CodeEdit)
    ->OnEnter(this, &TLabelPrintingForm::EditSelectAll)
    ->OnKeyUp(this, &TLabelPrintingForm::CodeEditKeyUp)
    ->AsCodeField();
  connect(ui->ClearAllButton, &QPushButton::clicked, this,
          [this] { TUiQueue::Guard([this] { ClearAllButtonClick(); }); });
  FormCreate();
}

TLabelPrintingForm::~TLabelPrintingForm()
{
  FormDestroy();
}

void TLabelPrintingForm::FormCreate()
{
  CreateLayers(ui->SubLayout);
  ShowOutcomes();
  // The item card pushed before the busy end keeps the focus.
  SetBusyField(ui->CodeEdit, TBusyFocus::WhenStackEmpty);
  fCodeEventSubscription = Subscribe(&TLabelPrintingForm::CodeEvent);
  fFinishedEventSubscription = Subscribe(&TLabelPrintingForm::FinishedEvent);
  fProductEventSubscription = Subscribe(&TLabelPrintingForm::ProductEvent);
  DelayedSetFocus(ui->CodeEdit);
}

QLineEdit *TLabelPrintingForm::CodeEdit() const
{
  return ui->CodeEdit;
}
QPushButton *TLabelPrintingForm::ClearAllButton() const
{
  return ui->ClearAllButton;
}

void TLabelPrintingForm::CodeEditKeyUp(QObject *, const TEntry &entry)
{
  SubmitCode(ui->CodeEdit, entry, TEmptyFocus::Delayed);
}

void TLabelPrintingForm::CodeEvent(const TEventPtr<ICodeEvent> &event)
{
  // Any sender: the item card posts the next product's code.
  const QString code = event->Value();
  ui->CodeEdit->setText(code);
  fLayers->RemoveAll();

  // The finished event goes first (posted here, so ahead of everything the
  // worker posts): the code field is blank while the lookup runs.
  Bus().Post<IFinishedEvent>(std::make_shared<TFinishedEvent>(this));
  std::shared_ptr<std::atomic<qint32>> queued = fQuantity;
  TScanWorker::Fetch<IProductEvent, TProductEvent, TWebProduct>(this, [code, queued](IWebMobileClient &client) {
    std::unique_ptr<TWebProduct> product = client.GetProduct(code);
    if (product) {
      const std::unique_ptr<TWebLabelPrint> labels = client.GetLabelPrint(Config().UserCode(), product->PLUCode);
      queued->store(labels ? labels->Quantity : 0);
    }
    return product;
  });
}

void TLabelPrintingForm::FinishedEvent(const TEventPtr<IFinishedEvent> &)
{
  // Any sender: this screen's lookups and clearings, and the item card.
  fLayers->RemoveAll();
  ui->CodeEdit->clear();
  DelayedSetFocus(ui->CodeEdit);
}

void TLabelPrintingForm::ProductEvent(const TEventPtr<IProductEvent> &event)
{
  // Any sender. The card keeps the event, and with it the product.
  fLayers->Add(new TLabelPrintingItemForm(this, event, fQuantity->load()));
  TBeeper::Play(TBeepType::Good);
}

void TLabelPrintingForm::ClearAllButtonClick()
{
  if (IsBooking())
    return;
  // The answer removes this very question, wherever it is on the stack.
  AskYesNo(QStringLiteral("Clear All Labels?"), [this](bool yes) {
    if (yes)
      ClearAll();
  });
}

void TLabelPrintingForm::ClearAll()
{
  if (IsBooking())
    return;
  // The finished event goes first: the code field is blank while the
  // clearing runs, and its own finished event leaves it so.
  Bus().Post<IFinishedEvent>(std::make_shared<TFinishedEvent>(this));
  const QString userCode = Config().UserCode();
  Book(ui->CodeEdit,
       {TBookingRecord::TClearAllLabels{userCode},
        [userCode](IWebMobileClient &client, TBookingRecord &) { client.DeleteLabelPrints(userCode); },
        [userCode](const TBookingRecord &) {
          return QStringLiteral("All labels of ") + userCode + QStringLiteral(" cleared");
        }});
}
