#include "scanform.h"

#include "shell/editbehaviour.h"
#include "scanworker.h"
#include "events/codeevent.h"
#include "shell/regional.h"
#include "shell/delayed.h"
#include "shell/outcomeline.h"
#include "subscriptions.h"
#include "values/currency.h"
#include "values/econverterror.h"
#include "scan/gs1elementstring.h"

#include <QDate>
#include <QLayout>
#include <QLineEdit>
#include <QVBoxLayout>

TScanForm::TScanForm(QWidget *owner) : TScreen(owner)
{
  fScanLabelCodeEventSubscription = Subscribe(&TScanForm::ScanLabelCodeEvent);
}

TScanForm::~TScanForm()
{
  EndSubscriptions({&fScanLabelCodeEventSubscription});
}

void TScanForm::EditSelectAll(QObject *sender)
{
  TEditBehaviour::SelectAll(sender);
}

void TScanForm::CreateLayers(QWidget *subLayout)
{
  fLayers = std::make_unique<TLayers>(subLayout);
}

void TScanForm::FreeLayers()
{
  fLayers.reset();
}

void TScanForm::ShowOutcomes()
{
  QWidget *container = fLayers->Container();
  auto *area = new QWidget(container);
  area->setObjectName(QStringLiteral("EmptyArea"));
  auto *layout = new QVBoxLayout(area);
  layout->setContentsMargins(0, 8, 0, 0);
  layout->setSpacing(8);
  fOutcomeLine = new TOutcomeLine(area);
  layout->addWidget(fOutcomeLine);
  // The line keeps its own height at the top; what a screen adds goes
  // between it and this stretch.
  layout->addStretch();
  container->layout()->addWidget(area);
  fEmptyArea = area;
  fLayers->OnChange([this](TLayers *layers) {
    if (fEmptyArea)
      fEmptyArea->setVisible(layers->IsEmpty());
    EmptyAreaChanged();
  });
  fEmptyArea->setVisible(fLayers->IsEmpty());
}

TOutcomeLine *TScanForm::OutcomeLine() const
{
  for (const QObject *owner = this; owner; owner = owner->parent())
    if (auto *form = qobject_cast<const TScanForm *>(owner); form && form->fOutcomeLine)
      return form->fOutcomeLine.data();
  return nullptr;
}

bool TScanForm::SubmitCode(QLineEdit *edit, TEmptyFocus emptyFocus)
{
  const QString code = edit->text();
  if (code.isEmpty()) {
    if (emptyFocus == TEmptyFocus::Now)
      edit->setFocus(Qt::OtherFocusReason);
    else
      DelayedSetFocus(edit);
    return false;
  }
  if (TOutcomeLine *outcome = OutcomeLine())
    outcome->Clear();
  auto scan = std::make_shared<const TGs1Result>(TGs1ElementString::Read(code, QDate::currentDate()));
  const QString warning = scan->Warning();
  if (!warning.isEmpty()) {
    ShowWarning(warning);
    edit->selectAll();
    DelayedSetFocus(edit);
    return false;
  }
  fScanned = true;
  fScanLabel = scan->IsGs1 ? scan : nullptr;
  Bus().Post<ICodeEvent>(std::make_shared<TCodeEvent>(this, scan->ProductCode()));
  return true;
}

void TScanForm::ScanLabelCodeEvent(const TEventPtr<ICodeEvent> &event)
{
  // Its own scan, or a booking of this form looking the same product up
  // again (a barcode just added), keeps the label; anything else is another
  // scan.
  if (fScanLabel && !(IsOwnEvent(*event) && event->Value() == fScanLabel->ProductCode()))
    fScanLabel.reset();
}

std::shared_ptr<const TGs1Result> TScanForm::ScanLabel() const
{
  for (const QObject *object = this; object; object = object->parent()) {
    if (const auto *form = qobject_cast<const TScanForm *>(object); form && form->fScanned)
      return form->fScanLabel;
  }
  return nullptr;
}

namespace {

void FillSelected(QLineEdit *edit, const QString &decimal)
{
  if (decimal.isEmpty())
    return;
  try {
    edit->setText(TRegional::Number(TCurrency::FromJsonNumber(decimal.toStdString())));
    edit->selectAll();
  } catch (const EConvertError &) {
    // Beyond what a quantity or price can hold: the field stays as it is.
  }
}

}  // namespace

void TScanForm::FillCount(QLineEdit *edit) const
{
  if (const std::shared_ptr<const TGs1Result> label = ScanLabel())
    FillSelected(edit, label->Count());
}

void TScanForm::FillPrice(QLineEdit *edit) const
{
  if (const std::shared_ptr<const TGs1Result> label = ScanLabel())
    FillSelected(edit, label->Price());
}

bool TScanForm::ShowBusy(bool value, QWidget *field, TBusyFocus focus)
{
  const bool shown = fLayers->Contains(fBusyForm.data());
  if (shown == value)
    return false;
  if (field)
    field->setEnabled(!value);
  if (value) {
    fBusyForm = fLayers->Add(TMessageForm::Busy(this));
  } else {
    fLayers->Remove(fBusyForm.data());
    if (field && (focus == TBusyFocus::Always || fLayers->IsEmpty()))
      DelayedSetFocus(field);
  }
  return true;
}

TMessageForm *TScanForm::ShowNotFound()
{
  return fLayers->Add(TMessageForm::NotFound(this));
}

bool TScanForm::Book(QLineEdit *field, std::function<void(IWebMobileClient &)> write, TDoneText done,
                     const QString &nextCode)
{
  if (fBooking->InFlight)
    return false;
  fBooking->InFlight = true;
  fBooking->Field = field;
  fBooking->Outcome = OutcomeLine();
  fBooking->Done = std::move(done);
  fBooking->Uncertain = std::make_shared<std::atomic<bool>>(false);
  if (field)
    field->setReadOnly(true);
  // The follow-up closes a card, or takes a screen to its next step; the
  // booking is over once that has been handled.
  TScanWorker::Record(
    this, std::move(write), nextCode, [booking = fBooking] { booking->Succeeded(); },
    [uncertain = fBooking->Uncertain] { uncertain->store(true); });
  return true;
}

void TScanForm::TBooking::End()
{
  InFlight = false;
  Done = nullptr;
  if (Field)
    Field->setReadOnly(false);
}

void TScanForm::TBooking::Succeeded()
{
  if (Outcome && Done)
    Outcome->Show(TOutcomeKind::Success, Done());
  End();
}

void TScanForm::TBooking::Failed(const QString &message)
{
  if (Outcome) {
    if (Uncertain && Uncertain->load())
      Outcome->Show(TOutcomeKind::Uncertain, QStringLiteral("May have been booked: check before booking again"));
    else
      Outcome->Show(TOutcomeKind::Refused, QStringLiteral("Not booked: ") + message);
  }
  End();
}

TMessageForm *TScanForm::ShowError(const QString &message)
{
  TMessageForm *overlay = fLayers->Add(TMessageForm::Error(this, message));
  if (fBooking->InFlight) {
    fBooking->Failed(message);
    // The field kept the focus through the failure, so nothing selects its
    // text again by itself: a delayed focus on a field that has the focus
    // selects its text, and the next scan replaces the entry.
    if (QLineEdit *field = fBooking->Field.data())
      DelayedSetFocus(field);
  }
  return overlay;
}

TMessageForm *TScanForm::ShowWarning(const QString &message)
{
  return fLayers->Add(TMessageForm::Warning(this, message));
}

TMessageForm *TScanForm::ShowInfo(const QString &message)
{
  return fLayers->Add(TMessageForm::Info(this, message));
}
