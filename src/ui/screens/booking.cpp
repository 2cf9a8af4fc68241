#include "booking.h"

#include "readback.h"
#include "scanform.h"
#include "scanworker.h"
#include "shiftlog.h"

#include "events/errorevent.h"
#include "events/eventbus.h"
#include "shell/delayed.h"
#include "shell/outcomeline.h"

#include <QLineEdit>
#include <QPointer>

namespace {

// Whether the task a booking belongs to is still open: its screen is alive
// and on its stack (a screen taken off its stack is hidden until it goes).
bool IsOpen(const QPointer<TScreen> &task)
{
  QWidget *body = task ? task->Body() : nullptr;
  return body && !body->isHidden();
}

// A booking's outcome, or a new state of its check: on the task's outcome
// line while the task is open; otherwise it arrived after the task was
// closed, and the main window shows it on the menu. The shift log has it
// either way.
void Show(const std::shared_ptr<TBookingRecord> &record, const QPointer<TScanForm> &outcomes,
          const QPointer<TScreen> &task)
{
  if (outcomes && IsOpen(task))
    outcomes->ShowBookingOutcome(record);
  else
    TShiftLog::Instance().ReportUnseen(record);
}

}  // namespace

// A booking from its start until its outcome. Held by its form's TBooking,
// by the step queued behind its follow-up and by its error subscription, so
// it ends also after the form has gone. UI thread only.
class TBooking::TFlight final
{
public:
  std::shared_ptr<TBookingRecord> Record;
  QPointer<QLineEdit> Field;
  QPointer<TScanForm> Outcomes;  // the form with the task's outcome line
  QPointer<TScreen> Task;        // the task screen
  TDoneText Done;
  TEventSubscription ErrorEventSubscription;
  bool InFlight = true;

  void Succeeded()
  {
    if (!InFlight)
      return;
    const QString sentence = Done ? Done(*Record) : QString();
    Record->Report(TBookingOutcome::Booked, sentence);
    if (Done)
      Show(Record, Outcomes, Task);
    End();
  }

  void Failed(const IErrorEvent &event)
  {
    if (!InFlight)
      return;
    const bool uncertain = event.MayHaveReachedServer();
    if (uncertain) {
      Record->Report(TBookingOutcome::Uncertain, QStringLiteral("May have been booked: check before booking again"));
    } else {
      // Never left: for want of a connection the sentence says just that
      // (the error overlay has the details).
      const QString sentence = event.NoConnection() && event.Reach() == TFailureReach::NotSent
        ? kNoConnection
        : QStringLiteral("Not booked: ") + event.Value();
      Record->Report(event.Reach() == TFailureReach::NotSent ? TBookingOutcome::NotSent : TBookingOutcome::Refused,
                     sentence);
    }
    Show(Record, Outcomes, Task);
    End();
    // The terminal reads back what the server holds, by itself, and says
    // what it found where the outcome is.
    if (uncertain)
      TReadBack::Start(Record, [record = Record, outcomes = Outcomes, task = Task] { Show(record, outcomes, task); });
    // The field kept the focus through the failure, so nothing selects its
    // text again by itself: a delayed focus on a field that has the focus
    // selects its text, and the next scan replaces the entry.
    if (QLineEdit *field = Field.data())
      DelayedSetFocus(field);
  }

private:
  void End()
  {
    InFlight = false;
    Done = nullptr;
    if (Field)
      Field->setReadOnly(false);
    // Called from inside this subscription's own delivery: the delivery
    // holds the subscription until it returns.
    ErrorEventSubscription->WaitFor();
    Bus().Unsubscribe(ErrorEventSubscription);
    ErrorEventSubscription.reset();
  }
};

namespace {

// The task screen a form belongs to: the nearest one up its owners that has
// a caption (cards have none).
TScreen *TaskScreen(const TScanForm *form)
{
  for (QObject *owner = const_cast<TScanForm *>(form); owner; owner = owner->parent())
    if (auto *screen = qobject_cast<TScreen *>(owner); screen && !screen->Caption().isEmpty())
      return screen;
  return nullptr;
}

}  // namespace

const QString TBooking::kNoConnection = QStringLiteral("Not booked: no connection");

TBooking::TBooking(const TScanForm *form) : fForm(form) {}

TBooking::~TBooking() = default;

bool TBooking::InFlight() const
{
  return fFlight && fFlight->InFlight;
}

bool TBooking::Start(QLineEdit *field, TRequest request, const QString &nextCode, TClient::TTimePoint pressedAt)
{
  if (InFlight())
    return false;
  TScreen *task = TaskScreen(fForm);
  auto record = std::make_shared<TBookingRecord>(std::move(request.Figures), task ? task->Caption() : QString(),
                                                 QDateTime::currentDateTime());
  auto flight = std::make_shared<TFlight>();
  flight->Record = record;
  flight->Field = field;
  flight->Outcomes = fForm->OutcomeForm();
  flight->Task = task;
  // The next booking ends the last outcome.
  if (flight->Outcomes)
    flight->Outcomes->ClearOutcome();
  flight->Done = std::move(request.Done);
  // Subscribed after the form's own error handler, so the form shows the
  // error (ErrorText) before the booking ends.
  flight->ErrorEventSubscription = Bus().Subscribe<IErrorEvent>(
    TDeliveryMode::MainAsync,
    std::function<void(const TEventPtr<IErrorEvent> &)>([flight, form = fForm](const TEventPtr<IErrorEvent> &event) {
      if (event->Sender() == form)
        flight->Failed(*event);
    }));
  fFlight = flight;
  TShiftLog::Instance().Add(record);
  TReadBack::BookingStarted(*record);
  if (field)
    field->setReadOnly(true);
  // The follow-up closes a card, or takes a screen to its next step; the
  // booking is over once that has been handled.
  TScanWorker::Record(
    fForm, pressedAt, [record, write = std::move(request.Write)](IWebMobileClient &client) { write(client, *record); },
    nextCode, [flight] { flight->Succeeded(); });
  return true;
}

QString TBooking::ErrorText(const IErrorEvent &event) const
{
  // When the answer was lost the server may have booked it all the same:
  // the user must check before booking again, or it is booked twice.
  if (InFlight() && event.MayHaveReachedServer())
    return event.Value() + QStringLiteral(" It may have been booked: check before booking again.");
  return event.Value();
}
