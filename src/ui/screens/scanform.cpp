#include "scanform.h"

#include "locationentry.h"
#include "readback.h"
#include "shiftlog.h"

#include "events/client.h"
#include "events/connectionstate.h"
#include "events/locationevent.h"
#include "events/notsent.h"
#include "events/uiqueue.h"
#include "scan/gs1elementstring.h"
#include "shell/beeper.h"
#include "shell/delayed.h"
#include "shell/editbehaviour.h"
#include "shell/outcomeline.h"
#include "shell/regional.h"
#include "shell/typeahead.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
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
  QObject::disconnect(fShiftLogConnection);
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
  // The line and its offer button keep their own height at the top; what a
  // screen adds goes between them and this stretch.
  auto *bar = new QWidget(area);
  bar->setObjectName(QStringLiteral("OutcomeBar"));
  auto *barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(0, 0, 0, 0);
  barLayout->setSpacing(6);
  fOutcomeLine = new TOutcomeLine(bar);
  barLayout->addWidget(fOutcomeLine, 1);
  fOfferButton = new QPushButton(bar);
  fOfferButton->setObjectName(QStringLiteral("OfferButton"));
  // A touch only: the scan field keeps the focus.
  fOfferButton->setFocusPolicy(Qt::NoFocus);
  fOfferButton->setVisible(false);
  connect(fOfferButton, &QPushButton::clicked, this, [this] { TUiQueue::Guard([this] { OfferButtonClick(); }); });
  barLayout->addWidget(fOfferButton, 0, Qt::AlignVCenter);
  bar->setVisible(false);
  fOutcomeBar = bar;
  layout->addWidget(bar);
  layout->addStretch();
  container->layout()->addWidget(area);
  fEmptyArea = area;
  fLayers->OnChange([this](TLayers *layers) {
    if (fEmptyArea)
      fEmptyArea->setVisible(layers->IsEmpty());
    // A code the worker submitted has led to a card: the next product is
    // shown, the last outcome goes (an overlay keeps it: not found, a
    // warning, the busy wait).
    if (fClearOutcomeOnCard && !layers->IsEmpty() && !qobject_cast<TMessageForm *>(layers->GetLayer())) {
      fClearOutcomeOnCard = false;
      ClearOutcome();
    }
    PlaceOutcomeBar();
    EmptyAreaChanged();
  });
  fEmptyArea->setVisible(fLayers->IsEmpty());
  fShiftLogConnection = connect(&TShiftLog::Instance(), &TShiftLog::Changed, this,
                                [this](const std::shared_ptr<const TBookingRecord> &record) {
                                  TUiQueue::Guard([this, &record] { ShiftLogChanged(record.get()); });
                                });
}

void TScanForm::PlaceOutcomeBar()
{
  if (!fOutcomeBar || !fEmptyArea || !fLayers)
    return;
  const bool empty = fLayers->IsEmpty();
  QWidget *host = empty ? fEmptyArea.data() : fLayers->Container();
  auto *target = qobject_cast<QBoxLayout *>(host->layout());
  if (fOutcomeLine)
    fOutcomeLine->SetCompact(!empty);
  if (!target || (fOutcomeBar->parentWidget() == host && target->indexOf(fOutcomeBar) == 0))
    return;
  if (QWidget *from = fOutcomeBar->parentWidget(); from && from->layout())
    from->layout()->removeWidget(fOutcomeBar);
  const bool shown = fOutcomeLine && fOutcomeLine->HasOutcome();
  target->insertWidget(0, fOutcomeBar);
  fOutcomeBar->setVisible(shown);
}

TScanForm *TScanForm::OutcomeForm() const
{
  for (QObject *owner = const_cast<TScanForm *>(this); owner; owner = owner->parent())
    if (auto *form = qobject_cast<TScanForm *>(owner); form && form->fOutcomeLine)
      return form;
  return nullptr;
}

void TScanForm::ClearOutcome()
{
  fOutcomeRecord.reset();
  fShownCheck = TBookingCheck::None;
  if (fOutcomeLine)
    fOutcomeLine->Clear();
  if (fOfferButton)
    fOfferButton->setVisible(false);
  if (fOutcomeBar)
    fOutcomeBar->setVisible(false);
}

void TScanForm::ShowBookingOutcome(const std::shared_ptr<TBookingRecord> &record)
{
  if (!fOutcomeLine || !record)
    return;
  const TBookingCheck check = record->Check();
  const bool same = fOutcomeLine->HasOutcome() && fOutcomeLine->Subject() == record.get();
  // A check result of a booking the line no longer shows does not push out
  // what it shows now (the shift's list has it).
  if (check != TBookingCheck::None && fOutcomeLine->HasOutcome() && !same)
    return;
  const TBookingCheck shownBefore = same ? fShownCheck : TBookingCheck::None;
  ShowRecord(record);
  if (check != shownBefore)
    if (const std::optional<TBeepType> sound = TReadBack::Sound(check))
      TBeeper::Play(*sound);
}

void TScanForm::ShowOutcomeText(TOutcomeKind kind, const QString &text)
{
  if (!fOutcomeLine)
    return;
  fOutcomeRecord.reset();
  fShownCheck = TBookingCheck::None;
  fOutcomeLine->Show(kind, text);
  if (fOutcomeBar)
    fOutcomeBar->setVisible(true);
  UpdateOffer();
}

void TScanForm::ShowRecord(const std::shared_ptr<TBookingRecord> &record)
{
  const TReadBack::TLineText text = TReadBack::LineText(*record);
  fOutcomeLine->Show(text.Kind, text.Text, record.get());
  fOutcomeRecord = record;
  fShownCheck = record->Check();
  if (fOutcomeBar)
    fOutcomeBar->setVisible(true);
  UpdateOffer();
}

void TScanForm::ShiftLogChanged(const TBookingRecord *record)
{
  // The offer of the booking shown may have ended (a later label request,
  // the line booked again): the line follows its record.
  const std::shared_ptr<TBookingRecord> shown = fOutcomeRecord.lock();
  if (!shown || shown.get() != record || !fOutcomeLine || fOutcomeLine->Subject() != record)
    return;
  if (shown->Check() == fShownCheck)
    ShowRecord(shown);
}

void TScanForm::UpdateOffer()
{
  if (!fOfferButton)
    return;
  const std::shared_ptr<TBookingRecord> record = fOutcomeRecord.lock();
  const std::optional<TReadBack::TOffer> offer = record ? TReadBack::Offer(*record) : std::nullopt;
  if (offer)
    fOfferButton->setText(offer->Button);
  fOfferButton->setVisible(offer.has_value());
}

void TScanForm::OfferButtonClick()
{
  const std::shared_ptr<TBookingRecord> record = fOutcomeRecord.lock();
  const std::optional<TReadBack::TOffer> offer = record ? TReadBack::Offer(*record) : std::nullopt;
  if (!offer || IsBooking() || !fLayers) {
    UpdateOffer();
    return;
  }
  // Nothing is sent without the answer; the answer removes this very
  // question, wherever it is on the stack, and asks the record again (the
  // offer may have ended meanwhile).
  auto question = std::make_shared<QPointer<TMessageForm>>();
  *question =
    fLayers->Add(TMessageForm::YesNo(this, offer->Question, [this, question, weak = fOutcomeRecord](bool yes) {
      fLayers->Remove(question->data());
      const std::shared_ptr<TBookingRecord> record = weak.lock();
      const std::optional<TReadBack::TOffer> again = record ? TReadBack::Offer(*record) : std::nullopt;
      if (!yes || !again || IsBooking()) {
        UpdateOffer();
        return;
      }
      record->WithdrawOffer(again->Taken);
      Book(nullptr, again->Request);
    }));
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
  // The last outcome stays beside a not-found or warning overlay; the next
  // product's card ends it.
  if (TScanForm *outcomes = OutcomeForm())
    outcomes->fClearOutcomeOnCard = true;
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

void TScanForm::SubmitLocation(QLineEdit *edit, const TEntry &entry, const QString &location)
{
  switch (TLocationEntry::Read(entry, location)) {
  case TLocationEntry::TVerdict::Location:
    Bus().Post<ILocationEvent>(std::make_shared<TLocationEvent>(this, location));
    return;
  case TLocationEntry::TVerdict::Product: ShowWarning(TLocationEntry::kProductWarning); break;
  case TLocationEntry::TVerdict::Invalid: ShowWarning(TLocationEntry::kInvalidWarning); break;
  }
  DelayedSetFocus(edit);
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
  if (TScanForm *outcomes = OutcomeForm())
    outcomes->ShowOutcomeText(TOutcomeKind::Refused, TBooking::kNoConnection);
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
