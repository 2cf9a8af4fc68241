#include "scanworker.h"

#include "events/client.h"
#include "events/exceptiontext.h"
#include "events/task.h"
#include "events/uiqueue.h"
#include "web/iwebmobileclient.h"
#include "web/webproduct.h"

#include <stdexcept>

void TScanWorker::LookupProduct(const QObject *sender, const QString &code)
{
  Fetch<IProductEvent, TProductEvent, TWebProduct>(
    sender, [code](IWebMobileClient &client) { return client.GetProduct(code); });
}

void TScanWorker::Record(const QObject *sender, std::function<void(IWebMobileClient &)> write, const QString &nextCode,
                         std::function<void()> afterFollowUp, std::function<void()> mayHaveBeenBooked)
{
  Run(
    sender,
    [write = std::move(write), mayHaveBeenBooked = std::move(mayHaveBeenBooked)] {
      try {
        Execute(write);
      } catch (...) {
        // When the answer was lost the server may have booked it all the
        // same: the user must check before booking again, or it is booked
        // twice.
        const std::exception_ptr failure = std::current_exception();
        if (!TTask::MayHaveReachedServer(failure))
          throw;
        if (mayHaveBeenBooked)
          mayHaveBeenBooked();
        throw std::runtime_error(
          (ExceptionText(failure) + QStringLiteral(" It may have been booked: check before booking again."))
            .toStdString());
      }
    },
    [sender, nextCode, afterFollowUp = std::move(afterFollowUp)] {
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
