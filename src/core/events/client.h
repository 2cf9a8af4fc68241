#pragma once

#include <functional>
#include <memory>

class IWebMobileClient;

// The request runner: every server call of the program goes through
// TClient::Execute, which runs it against the one shared mobile client while
// holding one process-wide lock, so at most one request is on the wire at any
// time and requests run in the order their tasks reach the lock.
//
// The client is created on first use from the settings (Config():
// ServerAddress, ServerUsername, ServerPassword) inside the lock, on the
// calling task's thread, and kept for later requests until Reset.
//
// Execute is for background tasks only (it blocks for the whole exchange).
// Reset is also called on the UI thread by the settings screen; it waits for
// a request in progress.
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

  // Take the lock (no time-out), create the client if none is cached, run
  // `proc` with it, release the lock. Failures of the creation or of `proc`
  // propagate to the caller; a failed creation caches nothing (the next
  // Execute tries again), a failed `proc` keeps the cached client.
  static void Execute(const TProc &proc);
  // Run `proc` with a client of the caller's (not the cached one) under the
  // same lock: a check of settings not yet saved still keeps to one request
  // on the wire at a time.
  static void ExecuteOn(IWebMobileClient &client, const TProc &proc);

  // Drop the cached client (after waiting for a request in progress), so the
  // next Execute creates one from the settings as they are then.
  static void Reset();

  // For tests: replace how the client is made (an empty factory restores the
  // settings-based one) and drop the cached client. Returns the previous one.
  static TFactory SetFactory(TFactory factory);
};
