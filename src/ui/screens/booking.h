#pragma once

#include "bookingrecord.h"

#include "events/client.h"

#include <QString>

#include <functional>
#include <memory>

class IErrorEvent;
class IWebMobileClient;
class QLineEdit;
class TScanForm;

// The bookings of one form: every write of a form to the server starts here
// (TScanForm::Book), one at a time.
//
// A booking runs inside the request lock as a recording (TScanWorker::Record:
// busy on, busy off, then a TCodeEvent with the next code when there is one,
// else a TFinishedEvent; a failure gives busy on, busy off, error). It makes
// a TBookingRecord of what it sends, adds it to the shift log (TShiftLog) and
// reports its outcome there: Booked once its follow-up has been handled,
// else Refused, NotSent or Uncertain as its error event says (the error's
// Reach). It shows the same outcome on the task's outcome line (the done
// sentence; "Not booked: no connection" when it certainly never left for
// want of a connection, else "Not booked: <message>"; or "May have been
// booked: check before booking again"), and after a failure gives the field
// that sent it the focus back, so its text is selected and the next scan
// replaces it.
//
// A booking is sent only in answer to the key press (or touch) that asked
// for it: Start takes the time of that press and the request runner sends it
// only while the terminal is online, no outage has ended since the press and
// its time-out has not passed (TClient::ExecuteBooking); nothing kept, queued
// or retried books late. A booking that fails is never sent again by itself:
// the user presses Enter again. While the terminal is offline a booking is
// not started at all (TScanForm refuses it; no record is made).
//
// From Start until its outcome the booking is in flight: Start refuses
// another one (nothing is sent) and the field is read-only; it keeps the
// focus, so nothing typed meanwhile lands in another field. An error event of
// the form that arrives while its booking is in flight is the booking's.
//
// The booking in flight lives on its own (its record, its field and outcome
// line as guarded pointers, its own subscription to the form's error events)
// and ends also after its form has gone: the record always gets its outcome.
// Owned by its form; UI thread only.
class TBooking final
{
public:
  // Runs on a pool thread inside the request lock: sends the booking and
  // completes the record's figures with what it reads there.
  using TWrite = std::function<void(IWebMobileClient &client, TBookingRecord &record)>;
  // The outcome line's sentence after success; called on the UI thread once
  // the follow-up has been handled (so it may read totals the write updated).
  using TDoneText = std::function<QString(const TBookingRecord &record)>;

  // What a form books.
  struct TRequest
  {
    TBookingRecord::TFigures Figures;  // as far as they are known on the UI thread
    TWrite Write;
    TDoneText Done;
  };

  // `form` is the Sender of the booking's events; the task name is the
  // caption of the screen it belongs to.
  explicit TBooking(const TScanForm *form);
  ~TBooking();
  TBooking(const TBooking &) = delete;
  TBooking &operator=(const TBooking &) = delete;

  // Starts a booking; false (and nothing sent) while one is in flight.
  // `field` is the field whose Enter sent it (may be null); `nextCode`, when
  // not empty, is looked up after success (see NextProductCode);
  // `pressedAt` is TClient::Now() at the key press that asked for it.
  bool Start(QLineEdit *field, TRequest request, const QString &nextCode, TClient::TTimePoint pressedAt);
  bool InFlight() const;

  // The outcome line's sentence of a booking that certainly never left for
  // want of a connection.
  static const QString kNoConnection;

  // The error overlay's text for an error event of the form: a booking in
  // flight whose request may have reached the server adds "It may have been
  // booked: check before booking again." to the message.
  QString ErrorText(const IErrorEvent &event) const;

private:
  class TFlight;

  const TScanForm *fForm;
  std::shared_ptr<TFlight> fFlight;  // the last booking; shared with its steps
};
