#pragma once

#include "events/errorevent.h"
#include "events/requestpriority.h"

#include <QString>

#include <exception>
#include <functional>

class IWebMobileClient;
class QObject;

// Background work of the screens on Qt's global thread pool.
//
// Tasks are started and never waited for; they touch no control and report
// only by posting events. A screen typically does, in a MainAsync handler:
//
//   const QObject *sender = this;   // identity only; the task never uses it
//   const QString code = event->Value();
//   TTask::RunServerTask(sender, [sender, code] {
//     std::unique_ptr<TWebProduct> product;
//     TClient::Execute([&](IWebMobileClient &client) { product = client.GetProduct(code); });
//     if (product)
//       Bus().Post<IProductEvent>(std::make_shared<TProductEvent>(sender, std::move(product)));
//     else
//       Bus().Post<INotFoundEvent>(std::make_shared<TNotFoundEvent>(sender));
//   });
class TTask final
{
public:
  TTask() = delete;

  // Start `work` on a thread of the global pool. An exception that escapes
  // it is handed to the general error report on the UI thread.
  static void Run(std::function<void()> work);

  // Start the server work of a screen or card, with `sender` as the Sender of
  // every event posted here. On the pool thread it posts
  //   busy (true); runs `work`; busy (false); runs `followUp`.
  // If `work` throws: busy (false), then an error event with its
  // ExceptionText, its Reach and whether it failed for want of a connection
  // (TConnectionState::IsConnectionFailure); `followUp` is skipped. If `followUp` throws:
  // an error event.
  //
  // A lookup or fetch posts its result inside `work` (busy on, result, busy
  // off). A recording does the server write in `work` and posts its
  // finished event or next code in `followUp` (busy on, busy off, follow-up).
  // Either way a failure gives busy on, busy off, error.
  static void RunServerTask(const QObject *sender, std::function<void()> work, std::function<void()> followUp = {});

  // Server tasks started with RunServerTask whose events have not all been
  // handled on the UI thread yet: the count goes up when a task is started
  // and down in a UI-queue step posted after the task's last event, so it
  // reaches 0 only once every screen has seen the whole outcome. Keys typed
  // meanwhile wait for it (TTypeAhead). Safe from any thread.
  static int Outstanding();

  // Start a request that is not the worker's own: a read-back, a probe or a
  // background fetch (any `priority` but Worker). On a pool thread,
  // `request` runs inside TClient::Execute at `priority`; then `finished`,
  // if given, is called on that thread with the failure (null on success;
  // ENotSent while the terminal is offline). No busy event is posted and the
  // task is not counted in Outstanding: the type-ahead never waits for it.
  static void RunBackground(TRequestPriority priority, std::function<void(IWebMobileClient &)> request,
                            std::function<void(const std::exception_ptr &)> finished = {});

  // The same sequence run on the calling thread (what RunServerTask runs on
  // the pool thread). Never throws.
  static void ServerTask(const QObject *sender, const std::function<void()> &work,
                         const std::function<void()> &followUp = {});

  // How far a failed request got. It may have reached the server and been
  // acted on when the engine found that the request may have left before
  // the exchange failed (EWebClientError::RequestMayHaveLeft: a time-out, a
  // broken connection, an answer that is not HTTP), or when the server's
  // success reply could not be read. It never left when no connection came
  // about or the request runner held it back (ENotSent). Anything else (an
  // error status) was answered without being done.
  static TFailureReach Reach(const std::exception_ptr &failure);
  static bool MayHaveReachedServer(const std::exception_ptr &failure)
  {
    return Reach(failure) == TFailureReach::MayHaveReached;
  }
};
