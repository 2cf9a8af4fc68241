#include "uiqueue.h"

#include "base/errorreport.h"
#include "events/exceptiontext.h"
#include "base/threadhandover.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <deque>
#include <exception>
#include <mutex>

namespace {

const QEvent::Type kRunStepEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// A standard mutex rather than QMutex: its locking is visible to
// ThreadSanitizer, whose builds cannot see into the uninstrumented Qt library.
std::mutex gMutex;
std::deque<TUiQueue::TStep> gSteps;  // guarded by gMutex

}  // namespace

TUiQueue::TUiQueue()
{
  moveToThread(QCoreApplication::instance()->thread());
}

TUiQueue &TUiQueue::Instance()
{
  // Never destroyed: steps may still be posted while static objects go.
  static TUiQueue *queue = new TUiQueue();
  return *queue;
}

void TUiQueue::Post(TStep step)
{
  TUiQueue &queue = Instance();
  {
    const std::lock_guard lock(gMutex);
    gSteps.push_back(std::move(step));
  }
  // One wake-up per step: posted events to one receiver keep their order, and
  // each wake-up runs the oldest step, so order holds across all threads.
  auto *wakeUp = new QEvent(kRunStepEvent);
  HandOver(wakeUp);
  QCoreApplication::postEvent(&queue, wakeUp);
}

bool TUiQueue::event(QEvent *e)
{
  if (e->type() != kRunStepEvent)
    return QObject::event(e);
  TakeOver(e);  // Qt deletes it on this thread once we return
  RunOne();
  return true;
}

bool TUiQueue::RunOne()
{
  TStep step;
  {
    const std::lock_guard lock(gMutex);
    if (gSteps.empty())
      return false;  // already run by Drain
    step = std::move(gSteps.front());
    gSteps.pop_front();
  }
  Guard(step);
  return true;
}

void TUiQueue::Guard(const TStep &step)
{
  try {
    if (step)
      step();
  } catch (...) {
    TErrorReport::Report(ExceptionText(std::current_exception()));
  }
}

int TUiQueue::Pending()
{
  const std::lock_guard lock(gMutex);
  return static_cast<int>(gSteps.size());
}

void TUiQueue::Drain()
{
  Q_ASSERT(QThread::currentThread() == Instance().thread());
  while (Instance().RunOne()) {
  }
}
