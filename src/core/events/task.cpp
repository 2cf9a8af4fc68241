#include "task.h"

#include "events/busyevent.h"
#include "events/errorevent.h"
#include "events/eventbus.h"
#include "events/uiqueue.h"

#include <QThreadPool>

void TTask::Run(std::function<void()> work)
{
  QThreadPool::globalInstance()->start([work = std::move(work)] {
    try {
      if (work)
        work();
    } catch (...) {
      // Nothing may leave a pool thread; the report belongs on the UI thread.
      const QString message = Message(std::current_exception());
      TUiQueue::Post([message] { TUiQueue::ReportError(message); });
    }
  });
}

void TTask::RunServerTask(const QObject *sender, std::function<void()> work, std::function<void()> followUp)
{
  Run([sender, work = std::move(work), followUp = std::move(followUp)] { ServerTask(sender, work, followUp); });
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
    const QString message = Message(std::current_exception());
    try {
      Bus().Post<IErrorEvent>(std::make_shared<TErrorEvent>(sender, message));
    } catch (...) {
      TUiQueue::Post([message] { TUiQueue::ReportError(message); });
    }
  }
}

QString TTask::Message(const std::exception_ptr &failure)
{
  try {
    if (failure)
      std::rethrow_exception(failure);
  } catch (const std::exception &e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
  }
  return QStringLiteral("Unknown error");
}
