#include "client.h"

#include "events/connectionstate.h"
#include "events/notsent.h"
#include "settings/config.h"
#include "web/iwebmobileclient.h"
#include "web/webmobileclient.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>

namespace {

std::shared_ptr<IWebMobileClient> CreateFromSettings()
{
  TConfig &config = Config();
  return std::make_shared<TWebMobileClient>(config.ServerAddress(), config.ServerUsername(), config.ServerPassword());
}

// Reset and the factory swap go ahead of every request: they only wait for
// the one in progress.
constexpr int kControl = -1;

// The runner's process-wide state. It is never destroyed, so a pool task
// still inside Execute while the program ends never meets a destroyed lock;
// the cached client is dropped at program end (after waiting for a request
// in progress) by gDropAtExit.
struct TRunnerState
{
  std::mutex lock;
  std::condition_variable turnEnded;
  bool busy = false;                          // guarded by lock: a turn is taken
  std::set<std::pair<int, quint64>> waiting;  // guarded by lock: (priority, arrival)
  quint64 arrivals = 0;                       // guarded by lock
  std::shared_ptr<IWebMobileClient> client;   // guarded by lock
  TClient::TFactory factory;                  // guarded by lock; empty: settings
  TClient::TTimings timings;                  // guarded by lock
  TClient::TClock clock;                      // guarded by lock; empty: steady clock
};

TRunnerState &State()
{
  static TRunnerState *state = new TRunnerState();
  return *state;
}

// Creates the runner's lock while the program starts (before main) and drops
// the cached client when static objects go at program end.
struct TDropAtExit
{
  TDropAtExit() { State(); }
  ~TDropAtExit() { TClient::Reset(); }
} gDropAtExit;

// One turn at the wire: waits until no turn is taken and no request of a
// higher priority, or of the same priority but earlier, is waiting.
class TTurn final
{
public:
  explicit TTurn(int priority)
  {
    TRunnerState &state = State();
    std::unique_lock guard(state.lock);
    const std::pair<int, quint64> ticket{priority, state.arrivals++};
    state.waiting.insert(ticket);
    state.turnEnded.wait(guard, [&] { return !state.busy && *state.waiting.begin() == ticket; });
    state.waiting.erase(ticket);
    state.busy = true;
  }
  ~TTurn()
  {
    TRunnerState &state = State();
    {
      const std::lock_guard guard(state.lock);
      state.busy = false;
    }
    state.turnEnded.notify_all();
  }
  TTurn(const TTurn &) = delete;
  TTurn &operator=(const TTurn &) = delete;
};

TWebClientTimeouts Shorter(const TWebClientTimeouts &a, const TWebClientTimeouts &b)
{
  return {std::min(a.ConnectMs, b.ConnectMs),
          std::min(a.ReadAnswerMs, b.ReadAnswerMs),
          std::min(a.BookingAnswerMs, b.BookingAnswerMs),
          std::max(a.LowSpeedBytes, b.LowSpeedBytes),
          std::min(a.LowSpeedWindowMs, b.LowSpeedWindowMs),
          std::min(a.TotalMs, b.TotalMs)};
}

// Puts the client's own limits back after a request with the short ones.
class TLimits final
{
public:
  TLimits(IWebMobileClient &client, const TWebClientTimeouts &limits) : fClient(client), fSaved(client.Timeouts())
  {
    fClient.SetTimeouts(Shorter(fSaved, limits));
  }
  ~TLimits() { fClient.SetTimeouts(fSaved); }
  TLimits(const TLimits &) = delete;
  TLimits &operator=(const TLimits &) = delete;

private:
  IWebMobileClient &fClient;
  TWebClientTimeouts fSaved;
};

void RefuseWhileOffline(TRequestPriority priority)
{
  if (priority != TRequestPriority::Probe && TConnectionState::IsOffline())
    throw ENotSent(TNotSentReason::Offline);
}

// A booking asked for by the key press at `pressedAt` may start now.
void CheckPress(TClient::TTimePoint pressedAt)
{
  RefuseWhileOffline(TRequestPriority::Worker);
  if (TConnectionState::BackOnlineAt() > pressedAt)
    throw ENotSent(TNotSentReason::Offline);
  if (TClient::Now() - pressedAt > std::chrono::milliseconds(TClient::Timings().BookingWindowMs))
    throw ENotSent(TNotSentReason::Late);
}

std::shared_ptr<IWebMobileClient> SharedClient()
{
  TRunnerState &state = State();
  TClient::TFactory factory;
  {
    const std::lock_guard guard(state.lock);
    if (state.client)
      return state.client;
    factory = state.factory;
  }
  // Made outside the lock (reading the settings may take a while); only the
  // holder of the turn gets here, so no one else makes one meanwhile.
  std::shared_ptr<IWebMobileClient> client = factory ? factory() : CreateFromSettings();
  if (!client)
    throw std::runtime_error("No server client could be created");
  const std::lock_guard guard(state.lock);
  state.client = client;
  return client;
}

// Run `proc` on the shared client in the current turn, with the limits of
// its priority, and keep the connection state.
void RunShared(const TClient::TProc &proc, TRequestPriority priority)
{
  // The procedure holds its own reference: a Reset cannot come in during
  // the turn, but the client stays valid for the whole call regardless.
  const std::shared_ptr<IWebMobileClient> client = SharedClient();
  std::optional<TLimits> limits;
  if (priority != TRequestPriority::Worker)
    limits.emplace(*client, TClient::Timings().ShortLimits);
  try {
    if (proc)
      proc(*client);
  } catch (...) {
    // A worker's request that found no connection makes the terminal
    // offline; a connection kept from before the outage is not used again.
    if (priority == TRequestPriority::Worker && TConnectionState::NoConnection(std::current_exception()))
      client->ForgetConnection();
    throw;
  }
  if (priority == TRequestPriority::Probe)
    TConnectionState::Answered();
}

}  // namespace

void TClient::Execute(const TProc &proc, TRequestPriority priority)
{
  RefuseWhileOffline(priority);
  const TTurn turn(static_cast<int>(priority));
  // The terminal may have gone offline while this request waited.
  RefuseWhileOffline(priority);
  RunShared(proc, priority);
}

void TClient::ExecuteBooking(TTimePoint pressedAt, const TProc &proc)
{
  CheckPress(pressedAt);
  const TTurn turn(static_cast<int>(TRequestPriority::Worker));
  CheckPress(pressedAt);
  RunShared(proc, TRequestPriority::Worker);
}

void TClient::ExecuteOn(IWebMobileClient &client, const TProc &proc)
{
  const TTurn turn(static_cast<int>(TRequestPriority::Worker));
  if (proc)
    proc(client);
}

void TClient::Reset()
{
  TRunnerState &state = State();
  std::shared_ptr<IWebMobileClient> dropped;
  {
    const TTurn turn(kControl);
    {
      const std::lock_guard guard(state.lock);
      dropped.swap(state.client);
    }
    TConnectionState::Forget();
  }
  // `dropped` goes here, outside the turn.
}

TClient::TTimePoint TClient::Now()
{
  TClock clock;
  {
    TRunnerState &state = State();
    const std::lock_guard guard(state.lock);
    clock = state.clock;
  }
  return clock ? clock() : std::chrono::steady_clock::now();
}

TClient::TTimings TClient::Timings()
{
  TRunnerState &state = State();
  const std::lock_guard guard(state.lock);
  return state.timings;
}

int TClient::Waiting()
{
  TRunnerState &state = State();
  const std::lock_guard guard(state.lock);
  return static_cast<int>(state.waiting.size());
}

TClient::TFactory TClient::SetFactory(TFactory factory)
{
  TRunnerState &state = State();
  std::shared_ptr<IWebMobileClient> dropped;
  {
    const TTurn turn(kControl);
    {
      const std::lock_guard guard(state.lock);
      dropped.swap(state.client);
      std::swap(state.factory, factory);
    }
    TConnectionState::Forget();
  }
  return factory;
}

TClient::TTimings TClient::SetTimings(const TTimings &timings)
{
  TRunnerState &state = State();
  const std::lock_guard guard(state.lock);
  return std::exchange(state.timings, timings);
}

TClient::TClock TClient::SetClock(TClock clock)
{
  TRunnerState &state = State();
  const std::lock_guard guard(state.lock);
  return std::exchange(state.clock, std::move(clock));
}
