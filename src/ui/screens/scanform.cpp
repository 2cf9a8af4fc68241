#include "scanform.h"

#include "editbehaviour.h"
#include "scanworker.h"
#include "events/codeevent.h"
#include "screens/regional.h"
#include "shell/delayed.h"
#include "subscriptions.h"
#include "web/currency.h"
#include "web/econverterror.h"
#include "web/gs1elementstring.h"

#include <QDate>
#include <QLineEdit>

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

bool TScanForm::Book(QLineEdit *field, std::function<void(IWebMobileClient &)> write, const QString &nextCode)
{
  if (fBooking->InFlight)
    return false;
  fBooking->InFlight = true;
  fBooking->Field = field;
  if (field)
    field->setReadOnly(true);
  // The follow-up closes a card, or takes a screen to its next step; the
  // booking is over once that has been handled.
  TScanWorker::Record(this, std::move(write), nextCode, [booking = fBooking] { booking->End(); });
  return true;
}

void TScanForm::TBooking::End()
{
  InFlight = false;
  if (Field)
    Field->setReadOnly(false);
}

TMessageForm *TScanForm::ShowError(const QString &message)
{
  TMessageForm *overlay = fLayers->Add(TMessageForm::Error(this, message));
  if (fBooking->InFlight) {
    fBooking->End();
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
