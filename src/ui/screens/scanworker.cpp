/*
 * Starts server work in the background and turns its outcome into events on the bus. A product
 * lookup and a recording both end in Run, which hands the work and its follow-up to TTask, so a
 * caller gets no return value and must listen for the events.
 */
#include "scanworker.h"

#include "events/client.h"
#include "events/task.h"
#include "events/uiqueue.h"
#include "web/iwebmobileclient.h"
#include "web/webproduct.h"

void TScanWorker::LookupProduct(const QObject *sender, const QString &code)
{
  Fetch<IProductEvent, TProductEvent, TWebProduct>(
    sender, [code](IWebMobileClient &client) { return client.GetProduct(code); });
}

void TScanWorker::Record(const QObject *sender, TClient::TTimePoint pressedAt,
                         std::function<void(IWebMobileClient &)> write, const QString &nextCode,
                         std::function<void()> afterFollowUp)
{
  // Both lambdas hold copies of what they need, because they can run after this call has returned.
  Run(
    sender, [pressedAt, write = std::move(write)] { TClient::ExecuteBooking(pressedAt, write); },
    [sender, nextCode, afterFollowUp = std::move(afterFollowUp)] {
      // Exactly one of the two events is posted.
      if (!nextCode.isEmpty())
        Bus().Post<ICodeEvent>(std::make_shared<TCodeEvent>(sender, nextCode));
      else
        Bus().Post<IFinishedEvent>(std::make_shared<TFinishedEvent>(sender));
      if (afterFollowUp)
        TUiQueue::Post(afterFollowUp);
    });
}

void TScanWorker::Run(const QObject *sender, std::function<void()> work, std::function<void()> followUp)
{
  TTask::RunServerTask(sender, std::move(work), std::move(followUp));
}

void TScanWorker::Execute(const std::function<void(IWebMobileClient &)> &proc)
{
  TClient::Execute(proc);
}
