#pragma once

#include "events/requestpriority.h"
#include "web/webclienttimeouts.h"

#include <chrono>
#include <functional>
#include <memory>

class IWebMobileClient;

// The request runner: every server call of the program goes through
// TClient, which runs it against the one shared mobile client, one request
// on the wire at a time.
//
// One queue, in this order: the worker's own requests first (lookups,
// fetches, bookings), then read-backs of bookings whose outcome is
// uncertain, then connection probes, then background fetches; in arrival
// order within each priority. A request that has started is never
// interrupted, so a worker's request waits for at most the one request in
// progress. Every request that is not the worker's own runs with the short
// limits (TTimings::ShortLimits), so that wait stays short, and so does the
// wait of Reset on the UI thread.
//
// The connection state (TConnectionState) is kept here too: a worker's
// request that fails to connect or gets no answer in time makes the terminal
// offline. While it is offline only probes are sent; every other request is
// refused at once with ENotSent (also one that was already waiting in the
// queue), and the first probe that gets an answer makes it online again.
// The first request after an outage goes out on a new connection.
//
// The client is created on first use from the settings (Config():
// ServerAddress, ServerUsername, ServerPassword) on the calling task's
// thread, and kept for later requests until Reset.
//
// Execute is for background tasks only (it blocks for the whole exchange).
// Reset is also called on the UI thread by the settings screen; it waits for
// the request in progress only (it goes ahead of the queue).
//
//   TTask::RunServerTask(sender, [sender, code] {
//     std::unique_ptr<TWebProduct> product;
//     TClient::Execute([&](IWebMobileClient &client) { product = client.GetProduct(code); });
//     ...post the result...
//   });
class TClient final
{
public:
  TClient() = delete;

  using TProc = std::function<void(IWebMobileClient &client)>;
  using TFactory = std::function<std::shared_ptr<IWebMobileClient>()>;
  using TTimePoint = std::chrono::steady_clock::time_point;
  using TClock = std::function<TTimePoint()>;

  struct TTimings
  {
    // The limits of every request that is not the worker's own (each field
    // at most the client's own figure). A worker's request may have to wait
    // for one of them, and closing Configuration waits for it on the UI
    // thread: connect within 2 s, an answer within 3 s, all of it within
    // 5 s. A probe that gets nothing in that time is a dead spot still.
    TWebClientTimeouts ShortLimits{2000, 3000, 3000, 1024, 2000, 5000};
    // While offline, a probe starts at most this often (the first one this
    // long after the outage began).
    int ProbeIntervalMs = 5000;
    // A booking starts within this time of the key press that asked for it,
    // or not at all: the answer time-out of a booking, the longest the
    // worker is told to wait for one.
    int BookingWindowMs = 20000;
  };

  // Wait for this request's turn, create the client if none is cached, run
  // `proc` with it. Failures of the creation or of `proc` propagate to the
  // caller; a failed creation caches nothing (the next Execute tries again),
  // a failed `proc` keeps the cached client. While the terminal is offline,
  // every priority but Probe raises ENotSent(Offline) without sending.
  static void Execute(const TProc &proc, TRequestPriority priority = TRequestPriority::Worker);

  // A booking (a worker's request) in answer to the key press made at
  // `pressedAt` (Now() when the key was pressed). It is sent only when its
  // turn comes while the terminal is online, no outage has ended since the
  // press (the key was pressed while online), and less than BookingWindowMs
  // has passed since the press; otherwise it raises ENotSent without
  // sending: nothing kept, queued or retried books late.
  static void ExecuteBooking(TTimePoint pressedAt, const TProc &proc);

  // Run `proc` with a client of the caller's (not the cached one) in a
  // worker's turn: a check of settings not yet saved still keeps to one
  // request on the wire at a time. It is sent whatever the connection
  // state, and its outcome does not change it.
  static void ExecuteOn(IWebMobileClient &client, const TProc &proc);

  // Drop the cached client (after waiting for the request in progress, ahead
  // of the queue), so the next Execute creates one from the settings as they
  // are then. The connection state starts afresh (online): new settings may
  // name another server.
  static void Reset();

  // The clock of key presses and of the connection state.
  static TTimePoint Now();

  static TTimings Timings();

  // Requests waiting for their turn now (for tests and diagnostics).
  static int Waiting();

  // For tests: replace how the client is made (an empty factory restores the
  // settings-based one), drop the cached client and start the connection
  // state afresh. Returns the previous factory.
  static TFactory SetFactory(TFactory factory);
  // For tests: other timings, another clock (empty: the steady clock).
  // Each returns the previous one.
  static TTimings SetTimings(const TTimings &timings);
  static TClock SetClock(TClock clock);
};
