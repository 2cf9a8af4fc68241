#include "connectionstate.h"

#include "events/client.h"
#include "events/notsent.h"
#include "events/task.h"
#include "events/uiqueue.h"
#include "web/eloginfailed.h"
#include "web/httpexception.h"
#include "web/iwebmobileclient.h"
#include "web/webclienterror.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

using TSteady = std::chrono::steady_clock;

std::atomic<bool> gOffline{false};
std::atomic<int> gProbesStarted{0};

// The times below, guarded by a mutex that is never destroyed: the request
// runner still ends an outage while static objects go at program end.
struct TTimes
{
  std::mutex Mutex;
  TConnectionState::TTimePoint BackOnlineAt;  // on TClient's clock
  TSteady::time_point OfflineSince;           // on the real clock (probe timing)
};

TTimes &Times()
{
  static TTimes *times = new TTimes();
  return *times;
}

// The probe: a real request, unlike the system information the client keeps.
// Any HTTP answer, an error status included, shows that the server is
// reachable; only the engine's own failures (no connection, no answer) fail
// it.
void Probe(IWebMobileClient &client)
{
  try {
    client.GetJson(QStringLiteral("/api/system"), {});
  } catch (const EHTTPException &) {
  } catch (const ILoginFailure &) {
  }
}

}  // namespace

void TConnectionState::Notify(bool online)
{
  // Without an application object (at the end of the program) nobody is
  // left to tell.
  if (!QCoreApplication::instance())
    return;
  TUiQueue::Post([online] {
    TConnectionState &state = Instance();
    if (online)
      emit state.Changed(true);
    else
      state.WentOffline();
  });
}

TConnectionState::TConnectionState()
{
  moveToThread(QCoreApplication::instance()->thread());
  fProbeTimer.moveToThread(QCoreApplication::instance()->thread());
  fProbeTimer.setSingleShot(true);
  connect(&fProbeTimer, &QTimer::timeout, this, [this] { TUiQueue::Guard([this] { StartProbe(); }); });
}

TConnectionState &TConnectionState::Instance()
{
  static TConnectionState *state = new TConnectionState();
  return *state;
}

bool TConnectionState::IsOffline()
{
  return gOffline.load();
}

bool TConnectionState::IsConnectionFailure(const std::exception_ptr &failure)
{
  try {
    if (failure)
      std::rethrow_exception(failure);
  } catch (const ENotSent &e) {
    return e.Reason() == TNotSentReason::Offline;
  } catch (const EWebClientError &e) {
    return e.Kind() == TWebClientErrorKind::Unreachable || e.Kind() == TWebClientErrorKind::TimedOut;
  } catch (...) {
  }
  return false;
}

int TConnectionState::ProbesStarted()
{
  return gProbesStarted.load();
}

TConnectionState::TTimePoint TConnectionState::BackOnlineAt()
{
  const std::lock_guard lock(Times().Mutex);
  return Times().BackOnlineAt;
}

bool TConnectionState::NoConnection(const std::exception_ptr &failure)
{
  // Only the engine's own verdict counts here: a refusal by the runner is
  // not a new finding.
  try {
    if (failure)
      std::rethrow_exception(failure);
  } catch (const ENotSent &) {
    return false;
  } catch (...) {
  }
  if (!IsConnectionFailure(failure))
    return false;
  {
    const std::lock_guard lock(Times().Mutex);
    if (gOffline.load())
      return false;
    gOffline = true;
    Times().OfflineSince = TSteady::now();
  }
  Notify(false);
  return true;
}

void TConnectionState::Answered()
{
  {
    const std::lock_guard lock(Times().Mutex);
    if (!gOffline.load())
      return;
    gOffline = false;
    Times().BackOnlineAt = TClient::Now();
  }
  Notify(true);
}

void TConnectionState::Forget()
{
  Answered();
}

void TConnectionState::WentOffline()
{
  emit Changed(false);
  ScheduleProbe();
}

void TConnectionState::ScheduleProbe()
{
  if (!IsOffline() || fProbeRunning || fProbeTimer.isActive())
    return;
  TSteady::time_point from;
  {
    const std::lock_guard lock(Times().Mutex);
    from = std::max(Times().OfflineSince, fLastProbeStart);
  }
  const auto due = from + std::chrono::milliseconds(TClient::Timings().ProbeIntervalMs);
  const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(due - TSteady::now()).count();
  fProbeTimer.start(static_cast<int>(std::clamp<long long>(wait, 0, 24 * 3600 * 1000)));
}

void TConnectionState::StartProbe()
{
  if (!IsOffline() || fProbeRunning)
    return;
  fProbeRunning = true;
  fLastProbeStart = TSteady::now();
  ++gProbesStarted;
  try {
    TTask::RunBackground(TRequestPriority::Probe, &Probe,
                         [](const std::exception_ptr &) { TUiQueue::Post([] { Instance().ProbeDone(); }); });
  } catch (...) {
    fProbeRunning = false;
    throw;
  }
}

void TConnectionState::ProbeDone()
{
  fProbeRunning = false;
  ScheduleProbe();
}
