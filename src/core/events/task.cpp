#include "task.h"
#include "base/errorreport.h"

#include "events/busyevent.h"
#include "events/client.h"
#include "events/connectionstate.h"
#include "events/errorevent.h"
#include "events/eventbus.h"
#include "events/exceptiontext.h"
#include "events/uiqueue.h"

#include "web/ejsonerror.h"
#include "events/notsent.h"
#include "web/webclienterror.h"

#include "base/threadhandover.h"

#include <QRunnable>
#include <QThreadPool>

#include <atomic>

namespace {

// One task for the pool, handed over to the pool thread explicitly (see
// threadhandover.h); the pool deletes it after run().
class TPoolJob final : public QRunnable
{
public:
  explicit TPoolJob(std::function<void()> work) : fWork(std::move(work)) {}

  void run() override
  {
    TakeOver(this);
    try {
      if (fWork)
        fWork();
    } catch (...) {
      // Nothing may leave a pool thread; the report belongs on the UI thread.
      const QString message = ExceptionText(std::current_exception());
      TUiQueue::Post([message] { TErrorReport::Report(message); });
    }
  }

private:
  std::function<void()> fWork;
};

std::atomic<int> gOutstanding{0};

// Posts the step that counts a server task as done, after whatever the task
// posted, also when the work left by an exception.
class TOutstandingGuard final
{
public:
  TOutstandingGuard() = default;
  TOutstandingGuard(const TOutstandingGuard &) = delete;
  TOutstandingGuard &operator=(const TOutstandingGuard &) = delete;
  ~TOutstandingGuard()
  {
    try {
      TUiQueue::Post([] { gOutstanding.fetch_sub(1); });
    } catch (...) {
      gOutstanding.fetch_sub(1);  // no queue to wait for: count it done now
    }
  }
};

}  // namespace

void TTask::Run(std::function<void()> work)
{
  auto *job = new TPoolJob(std::move(work));
  HandOver(job);
  QThreadPool::globalInstance()->start(job);
}

void TTask::RunServerTask(const QObject *sender, std::function<void()> work, std::function<void()> followUp)
{
  gOutstanding.fetch_add(1);
  try {
    Run([sender, work = std::move(work), followUp = std::move(followUp)] {
      const TOutstandingGuard done;
      ServerTask(sender, work, followUp);
    });
  } catch (...) {
    gOutstanding.fetch_sub(1);
    throw;
  }
}

void TTask::RunBackground(TRequestPriority priority, std::function<void(IWebMobileClient &)> request,
                          std::function<void(const std::exception_ptr &)> finished)
{
  Q_ASSERT(priority != TRequestPriority::Worker);
  Run([priority, request = std::move(request), finished = std::move(finished)] {
    std::exception_ptr failure;
    try {
      TClient::Execute(request, priority);
    } catch (...) {
      failure = std::current_exception();
    }
    if (finished)
      finished(failure);
  });
}

int TTask::Outstanding()
{
  return gOutstanding.load();
}

void TTask::ServerTask(const QObject *sender, const std::function<void()> &work, const std::function<void()> &followUp)
{
  const auto postBusy = [sender](bool busy) { Bus().Post<IBusyEvent>(std::make_shared<TBusyEvent>(sender, busy)); };
  try {
    postBusy(true);
    try {
      if (work)
        work();
    } catch (...) {
      postBusy(false);
      throw;
    }
    postBusy(false);
    if (followUp)
      followUp();
  } catch (...) {
    // The fact that the request may have been acted on travels with the
    // error: whoever shows it (a booking) says what it means there.
    const std::exception_ptr failure = std::current_exception();
    const QString message = ExceptionText(failure);
    try {
      Bus().Post<IErrorEvent>(
        std::make_shared<TErrorEvent>(sender, message, Reach(failure), TConnectionState::IsConnectionFailure(failure)));
    } catch (...) {
      TUiQueue::Post([message] { TErrorReport::Report(message); });
    }
  }
}

TFailureReach TTask::Reach(const std::exception_ptr &failure)
{
  try {
    if (failure)
      std::rethrow_exception(failure);
  } catch (const EWebClientError &e) {
    // Sent, and then the answer was lost or unreadable: whatever the request
    // asked for may have been done. The engine knows from the exchange
    // itself whether the request started to leave.
    return e.RequestMayHaveLeft() ? TFailureReach::MayHaveReached : TFailureReach::NotSent;
  } catch (const ENotSent &) {
    // Held back by the request runner (offline, or too late after its key
    // press): the server has not seen it.
    return TFailureReach::NotSent;
  } catch (const EJsonError &) {
    // The server answered with success, but what it said could not be read:
    // whatever the request asked for may have been done.
    return TFailureReach::MayHaveReached;
  } catch (...) {
  }
  return TFailureReach::Refused;
}
