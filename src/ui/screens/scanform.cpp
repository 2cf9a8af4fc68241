#include "scanform.h"

#include "events/client.h"
#include "events/connectionstate.h"
#include "events/notsent.h"
#include "events/uiqueue.h"
#include "scan/gs1elementstring.h"
#include "shell/delayed.h"
#include "shell/editbehaviour.h"
#include "shell/outcomeline.h"
#include "shell/regional.h"
#include "shell/typeahead.h"

#include <QDate>
#include <QLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// What the overlay adds when scans the type-ahead kept were dropped.
QString DroppedText(int scans)
{
  if (scans <= 0)
    return QString();
  return scans == 1 ? QStringLiteral("\n1 scan typed meanwhile was dropped.")
                    : QStringLiteral("\n%1 scans typed meanwhile were dropped.").arg(scans);
}

}  // namespace

TScanForm::TScanForm(QWidget *owner) : TScreen(owner)
{
  fBusyEventSubscription = Subscribe(&TScanForm::BusyEvent);
  fNotFoundEventSubscription = Subscribe(&TScanForm::NotFoundEvent);
  fErrorEventSubscription = Subscribe(&TScanForm::ErrorEvent);
}

TScanForm::~TScanForm()
{
  FormDestroy();
}

TEventSubscription TScanForm::Keep(TEventSubscription subscription)
{
  fSubscriptions.push_back(subscription);
  return subscription;
}

void TScanForm::FormDestroy()
{
  for (const TEventSubscription &subscription : fSubscriptions)
    subscription->WaitFor();
  for (const TEventSubscription &subscription : fSubscriptions)
    Bus().Unsubscribe(subscription);
  fSubscriptions.clear();
  FreeLayers();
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

void TScanForm::SetBusyField(QWidget *field, TBusyFocus focus)
{
  fBusyField = field;
  fBusyFocus = focus;
}

bool TScanForm::SubmitCode(QLineEdit *edit, const TEntry &entry, TEmptyFocus emptyFocus)
{
  if (entry.Text.isEmpty()) {
    if (emptyFocus == TEmptyFocus::Now)
      edit->setFocus(Qt::OtherFocusReason);
    else
      DelayedSetFocus(edit);
    return false;
  }
  // Read from the text as it arrived: GS kept, the identifiers' case as
  // sent; a plain code in capitals.
  auto scan = std::make_shared<const TGs1Result>(
    TGs1ElementString::Read(entry.Text, QDate::currentDate(), TPlainCodeCase::Upper));
  const QString warning = scan->Warning();
  if (warning.isEmpty() && RefusedOffline(edit))
    return false;
  if (TOutcomeLine *outcome = OutcomeLine())
    outcome->Clear();
  if (!warning.isEmpty()) {
    ShowWarning(warning);
    edit->selectAll();
    DelayedSetFocus(edit);
    return false;
  }
  fScanLabel.Scanned(scan);
  Bus().Post<ICodeEvent>(std::make_shared<TCodeEvent>(this, scan->ProductCode()));
  return true;
}

std::optional<qint32> TScanForm::SubmitNumber(QLineEdit *edit, const TEntry &entry, const QString &invalid)
{
  const std::optional<qint32> number = TRegional::ParseInteger(entry.Text);
  if (number && *number != 0)
    return RefusedOffline(edit) ? std::nullopt : number;
  if (!number)
    ShowWarning(invalid);
  DelayedSetFocus(edit);
  return std::nullopt;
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

void TScanForm::BusyEvent(const TEventPtr<IBusyEvent> &event)
{
  if (!IsOwnEvent(*event))
    return;
  ShowBusy(event->Value(), fBusyField.data(), fBusyFocus);
}

void TScanForm::NotFoundEvent(const TEventPtr<INotFoundEvent> &event)
{
  if (!IsOwnEvent(*event))
    return;
  ShowNotFound();
  // The overlay stays on the stack, so a busy end that waits for an empty
  // stack leaves the focus where it is: the field gets it here.
  if (fBusyField && fBusyFocus == TBusyFocus::WhenStackEmpty)
    DelayedSetFocus(fBusyField.data());
  NotFoundShown();
}

void TScanForm::ErrorEvent(const TEventPtr<IErrorEvent> &event)
{
  if (!IsOwnEvent(*event))
    return;
  // The keys typed while the request was waited for belong to a dead spot:
  // sent later they would go long after the user walked on.
  const int dropped = event->NoConnection() ? DropKeptScans() : 0;
  ShowError(fBooking.ErrorText(*event) + DroppedText(dropped));
}

bool TScanForm::Book(QLineEdit *field, TBooking::TRequest request, const QString &nextCode)
{
  // The time of the key press (or touch) this handler answers.
  const TClient::TTimePoint pressedAt = TClient::Now();
  if (IsBooking() || RefuseBookingOffline(field))
    return false;
  return fBooking.Start(field, std::move(request), nextCode, pressedAt);
}

bool TScanForm::RefuseBookingOffline(QLineEdit *field)
{
  if (!RefusedOffline(field))
    return false;
  if (TOutcomeLine *outcome = OutcomeLine())
    outcome->Show(TOutcomeKind::Refused, TBooking::kNoConnection);
  return true;
}

int TScanForm::DropKeptScans() const
{
  const QWidget *top = window();
  auto *typeAhead = top ? top->findChild<TTypeAhead *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
  return typeAhead ? typeAhead->DropKept() : 0;
}

bool TScanForm::RefusedOffline(QLineEdit *field)
{
  if (!TConnectionState::IsOffline())
    return false;
  // The keys kept now go at once, before anything could type them; the
  // warning comes in a step of its own, after whatever this handler posted
  // (a screen that clears its stack at the end of a booking's start).
  const int dropped = DropKeptScans();
  TUiQueue::Post([form = QPointer<TScanForm>(this), field = QPointer<QLineEdit>(field), dropped] {
    if (form)
      form->ShowRefusal(field.data(), dropped);
  });
  return true;
}

void TScanForm::ShowRefusal(QLineEdit *field, int dropped)
{
  if (!fLayers)
    return;
  // One warning at a time: a scan refused again replaces the last one.
  if (fRefusal)
    fLayers->Remove(fRefusal.data());
  fRefusal = ShowWarning(QString::fromUtf8(ENotSent(TNotSentReason::Offline).what()) + DroppedText(dropped));
  if (field) {
    field->selectAll();
    DelayedSetFocus(field);
  }
}

bool TScanForm::QueryClose(const std::function<void()> &close)
{
  TScreen *top = fLayers ? fLayers->GetLayer() : nullptr;
  return !top || top->QueryClose(close);
}

TMessageForm *TScanForm::AskYesNo(const QString &question, std::function<void(bool yes)> answer)
{
  auto asked = std::make_shared<QPointer<TMessageForm>>();
  *asked = fLayers->Add(TMessageForm::YesNo(this, question, [this, asked, answer](bool yes) {
    fLayers->Remove(asked->data());
    if (!yes) {
      // What was scanned or typed while the question was up was meant for
      // a moment that has passed.
      if (TTypeAhead *typeAhead = TTypeAhead::Of(this)) {
        if (const int unused = typeAhead->DropKeptScans(); unused > 0)
          ShowWarning(unused == 1 ? QStringLiteral("1 scan was not used: scan it again")
                                  : QString::number(unused) + QStringLiteral(" scans were not used: scan them again"));
      }
    }
    if (answer)
      answer(yes);
  }));
  return asked->data();
}

void TScanForm::HandOnScan(std::shared_ptr<const TGs1Result> scan)
{
  for (QObject *owner = parent(); owner; owner = owner->parent()) {
    if (auto *form = qobject_cast<TScanForm *>(owner); form && form->fScanLabel.IsScanned()) {
      form->fScanLabel.Adopt(std::move(scan));
      return;
    }
  }
}

TMessageForm *TScanForm::ShowNotFound()
{
  return fLayers->Add(TMessageForm::NotFound(this));
}

TMessageForm *TScanForm::ShowError(const QString &message)
{
  return fLayers->Add(TMessageForm::Error(this, message));
}

TMessageForm *TScanForm::ShowWarning(const QString &message)
{
  return fLayers->Add(TMessageForm::Warning(this, message));
}

TMessageForm *TScanForm::ShowInfo(const QString &message)
{
  return fLayers->Add(TMessageForm::Info(this, message));
}
