#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <exception>

// Whether the terminal can reach the server, as the worker's own requests
// have found it. One process-wide state, kept by the request runner
// (TClient):
//
//  - online -> offline: a worker's request on the shared client fails to
//    connect or gets no answer in time (EWebClientError Unreachable or
//    TimedOut). Requests on a client of the caller's (TClient::ExecuteOn,
//    Configuration's Test Connection) and requests that are not the worker's
//    own do not count.
//  - While offline the runner sends nothing but probes: a probe is a real
//    request (GET /api/system) at probe priority with the short limits,
//    started by itself at most once every TClient::TTimings::ProbeIntervalMs,
//    the first one that long after the outage began.
//  - offline -> online: the first probe that gets an answer (any HTTP status
//    counts), or TClient::Reset (new settings).
//
// Observers connect to Changed, which is emitted on the UI thread as a step
// of TUiQueue, after whatever was posted before the change. The main window
// shows its banner and plays its sounds from it. The static queries are safe
// from any thread.
class TConnectionState final : public QObject
{
  Q_OBJECT

public:
  using TTimePoint = std::chrono::steady_clock::time_point;

  // The one object, on the thread of the application object. First use
  // after QCoreApplication exists; never destroyed.
  static TConnectionState &Instance();

  // Whether the terminal is offline now. The screens ask it before they
  // send: a scan is refused at once rather than sent.
  static bool IsOffline();

  // Whether a request failed because there was no connection: the runner
  // refused it because the terminal was offline (ENotSent Offline), or it
  // could not connect or got no answer in time. A screen shows "No
  // connection" for it; whether a booking may still have reached the server
  // is TTask::MayHaveReachedServer.
  static bool IsConnectionFailure(const std::exception_ptr &failure);

  // When the terminal last came back online (a default time point if it
  // never was offline): a key pressed before it was pressed before or during
  // an outage.
  static TTimePoint BackOnlineAt();

  // Probes started since the program began (for tests and diagnostics).
  static int ProbesStarted();

  // For the request runner, inside its turn. NoConnection: a worker's
  // request failed with `failure`; true when this made the terminal offline
  // (the runner then drops the client's kept connection). Answered: a probe
  // got an answer. Forget: back online without a probe, probes stop.
  static bool NoConnection(const std::exception_ptr &failure);
  static void Answered();
  static void Forget();

signals:
  // The terminal went offline (false) or came back online (true).
  void Changed(bool online);

private:
  TConnectionState();

  // Queue the change for the observers (any thread).
  static void Notify(bool online);

  // UI thread: the probe cycle.
  void WentOffline();
  void ScheduleProbe();
  void StartProbe();
  void ProbeDone();

  QTimer fProbeTimer;
  bool fProbeRunning = false;
  TTimePoint fLastProbeStart;
};
