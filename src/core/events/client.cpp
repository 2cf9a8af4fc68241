#include "client.h"

#include "settings/config.h"
#include "web/iwebmobileclient.h"
#include "web/webmobileclient.h"

#include <mutex>
#include <stdexcept>

namespace {

std::shared_ptr<IWebMobileClient> CreateFromSettings()
{
  TConfig &config = Config();
  return std::make_shared<TWebMobileClient>(config.ServerAddress(), config.ServerUsername(), config.ServerPassword());
}

// The runner's process-wide state. It is never destroyed, so a pool task
// still inside Execute while the program ends never meets a destroyed lock;
// the cached client is dropped at program end (after waiting for a request
// in progress) by gDropAtExit.
struct TRunnerState
{
  std::mutex lock;
  std::shared_ptr<IWebMobileClient> client;  // guarded by lock
  TClient::TFactory factory;                 // guarded by lock; empty: settings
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

}  // namespace

void TClient::Execute(const TProc &proc)
{
  TRunnerState &state = State();
  std::lock_guard guard(state.lock);
  if (!state.client)
    state.client = state.factory ? state.factory() : CreateFromSettings();
  if (!state.client)
    throw std::runtime_error("No server client could be created");
  // The procedure holds its own reference: a Reset cannot come in while the
  // lock is held, but the client stays valid for the whole call regardless.
  const std::shared_ptr<IWebMobileClient> client = state.client;
  if (proc)
    proc(*client);
}

void TClient::ExecuteOn(IWebMobileClient &client, const TProc &proc)
{
  std::lock_guard guard(State().lock);
  if (proc)
    proc(client);
}

void TClient::Reset()
{
  TRunnerState &state = State();
  std::shared_ptr<IWebMobileClient> dropped;
  {
    std::lock_guard guard(state.lock);
    dropped.swap(state.client);
  }
  // `dropped` goes here, outside the lock.
}

TClient::TFactory TClient::SetFactory(TFactory factory)
{
  TRunnerState &state = State();
  std::shared_ptr<IWebMobileClient> dropped;
  std::lock_guard guard(state.lock);
  dropped.swap(state.client);
  std::swap(state.factory, factory);
  return factory;
}
