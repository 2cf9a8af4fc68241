#pragma once

#include "events/client.h"
#include "events/events.h"

#include <QString>

#include <functional>
#include <memory>

class IWebMobileClient;

// The background work of the scan screens and their cards, on the thread
// pool, started and never waited for. Every server call goes through
// TClient::Execute (one request on the wire at a time). The worker touches no
// control; `sender` is only the Sender of the events it posts, so the form may
// be gone by the time they arrive (its subscriptions are then ended and other
// forms ignore them by the sender rule).
//
// The sequences the UI thread sees:
//   lookup/fetch:  busy on, result (or not found), busy off
//   recording:     busy on, busy off, follow-up (next code or finished)
//   any failure:   busy on, busy off, error (the exception's message and how
//                  far the request got, TFailureReach)
class TScanWorker final
{
public:
  TScanWorker() = delete;

  // GetProduct(code): an IProductEvent with the product, or an
  // INotFoundEvent.
  static void LookupProduct(const QObject *sender, const QString &code);

  // Any fetch: `fetch` runs inside TClient::Execute and returns the record
  // or null (404). A record is posted as IEvent (class TEvent, which takes
  // ownership), null as INotFoundEvent.
  //   TScanWorker::Fetch<IPickingListEvent, TPickingListEvent, TWebPickingList>(
  //       this, [no](IWebMobileClient &c) { return c.GetPickingList(no); });
  template <class IEvent, class TEvent, class TRecord>
  static void Fetch(const QObject *sender, std::function<std::unique_ptr<TRecord>(IWebMobileClient &)> fetch)
  {
    Run(sender, [sender, fetch = std::move(fetch)] {
      std::unique_ptr<TRecord> record;
      Execute([&](IWebMobileClient &client) { record = fetch(client); });
      if (record)
        Bus().Post<IEvent>(std::make_shared<TEvent>(sender, std::move(record)));
      else
        Bus().Post<INotFoundEvent>(std::make_shared<TNotFoundEvent>(sender));
    });
  }

  // A recording (a booking) asked for by the key press at `pressedAt`
  // (TClient::Now() then): `write` runs inside TClient::ExecuteBooking, so it
  // is sent only while that press is recent and no outage came between;
  // after the busy end a TCodeEvent with `nextCode` (see NextProductCode)
  // when it is not empty, else a TFinishedEvent; `afterFollowUp`, if given,
  // is queued on the UI thread behind that event. A failure is an error
  // event like any other (its Reach says whether the request may have
  // reached the server). The forms book through TScanForm::Book (TBooking).
  static void Record(const QObject *sender, TClient::TTimePoint pressedAt,
                     std::function<void(IWebMobileClient &)> write, const QString &nextCode = {},
                     std::function<void()> afterFollowUp = {});

  // The general form (TTask::RunServerTask): busy on, `work`, busy off,
  // `followUp`; a failure gives busy off (if not yet posted) and an error.
  static void Run(const QObject *sender, std::function<void()> work, std::function<void()> followUp = {});

  // TClient::Execute, for use inside `work`.
  static void Execute(const std::function<void(IWebMobileClient &)> &proc);
};
