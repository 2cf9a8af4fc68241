#include "settings/passwordstore.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include "base/threadhandover.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace {

// The worker thread that runs every QtKeychain job of the process. It starts
// on first use and stops when the application object goes; after that the
// store answers Unavailable.
std::mutex gWorkerMutex;
QThread *gWorker = nullptr;         // guarded by gWorkerMutex
QObject *gWorkerContext = nullptr;  // lives on gWorker; guarded by gWorkerMutex
bool gWorkerStopped = false;        // guarded by gWorkerMutex

void StopWorker()
{
  QThread *worker = nullptr;
  QObject *context = nullptr;
  {
    std::lock_guard lock(gWorkerMutex);
    gWorkerStopped = true;
    std::swap(worker, gWorker);
    std::swap(context, gWorkerContext);
  }
  if (!worker)
    return;
  worker->quit();
  // Jobs are asynchronous, so the loop is idle between replies and quits at
  // once. Should it hang all the same, leave the objects rather than destroy a
  // running thread.
  if (worker->wait(5000)) {
    delete context;
    delete worker;
  }
}

// Queue a step on the worker thread. False when there is no worker and none
// can be started (no application object, or the application is ending).
bool PostToWorker(std::function<void()> step)
{
  std::lock_guard lock(gWorkerMutex);
  if (gWorkerStopped || !QCoreApplication::instance())
    return false;
  if (!gWorker) {
    gWorker = new QThread();
    gWorker->setObjectName(QStringLiteral("Tarnscan password store"));
    gWorkerContext = new QObject();
    gWorkerContext->moveToThread(gWorker);
    gWorker->start();
    qAddPostRoutine(StopWorker);
  }
  // The step crosses to the worker through Qt's event queue (see
  // threadhandover.h). The mark is a global, so the receiving side reads
  // nothing of the step before taking it over.
  HandOver(&gWorkerMutex);
  return QMetaObject::invokeMethod(
    gWorkerContext,
    [step = std::move(step)] {
      TakeOver(&gWorkerMutex);
      step();
    },
    Qt::QueuedConnection);
}

TPasswordStore::TStatus StatusOf(QKeychain::Error error)
{
  switch (error) {
  case QKeychain::NoError: return TPasswordStore::TStatus::Ok;
  case QKeychain::EntryNotFound: return TPasswordStore::TStatus::NotFound;
  case QKeychain::AccessDenied: return TPasswordStore::TStatus::Denied;
  case QKeychain::NoBackendAvailable:
  case QKeychain::OtherError:
    // On Linux, "no session bus" and "org.freedesktop.secrets was not
    // provided by any .service files" both arrive as OtherError.
    return TPasswordStore::TStatus::Unavailable;
  default: return TPasswordStore::TStatus::Failed;
  }
}

struct TPending
{
  std::mutex Mutex;
  std::condition_variable Finished;
  bool Done = false;               // guarded by Mutex
  TPasswordStore::TResult Result;  // guarded by Mutex
};

}  // namespace

TPasswordStore::TPasswordStore(QString service, QString key) : fService(std::move(service)), fKey(std::move(key)) {}

TPasswordStore::TResult TPasswordStore::Read() const
{
  return Run(TOperation::Read, QString());
}

TPasswordStore::TResult TPasswordStore::Write(const QString &password) const
{
  return Run(TOperation::Write, password);
}

TPasswordStore::TResult TPasswordStore::Remove() const
{
  TResult result = Run(TOperation::Remove, QString());
  if (result.Status == TStatus::NotFound)
    result = TResult{TStatus::Ok, QString(), QString()};
  return result;
}

TPasswordStore::TResult TPasswordStore::Run(TOperation operation, const QString &password) const
{
  // Shared with the worker: a caller that gave up waiting must not leave the
  // job writing into a dead stack frame.
  auto pending = std::make_shared<TPending>();

  auto step = [pending, operation, service = fService, key = fKey, password] {
    QKeychain::Job *job = nullptr;
    switch (operation) {
    case TOperation::Read: job = new QKeychain::ReadPasswordJob(service); break;
    case TOperation::Write: {
      auto *write = new QKeychain::WritePasswordJob(service);
      write->setTextData(password);
      job = write;
      break;
    }
    case TOperation::Remove: job = new QKeychain::DeletePasswordJob(service); break;
    }
    job->setKey(key);
    job->setInsecureFallback(false);  // never a clear-text file behind our back
    job->setAutoDelete(true);
    QObject::connect(job, &QKeychain::Job::finished, job, [pending, operation](QKeychain::Job *done) {
      TResult result;
      result.Status = StatusOf(done->error());
      if (result.Status == TStatus::Ok) {
        if (operation == TOperation::Read)
          result.Password = static_cast<QKeychain::ReadPasswordJob *>(done)->textData();
      } else {
        result.Message = done->errorString();
      }
      {
        std::lock_guard lock(pending->Mutex);
        pending->Result = std::move(result);
        pending->Done = true;
      }
      pending->Finished.notify_all();
    });
    job->start();
  };

  if (!PostToWorker(std::move(step)))
    return TResult{TStatus::Unavailable, QString(),
                   QStringLiteral("the application is not running (no event loop for the Secret Service)")};
  std::unique_lock lock(pending->Mutex);
  if (!pending->Finished.wait_for(lock, std::chrono::milliseconds(kTimeoutMs), [&] { return pending->Done; }))
    return TResult{TStatus::Failed, QString(),
                   QStringLiteral("the Secret Service did not answer within %1 seconds").arg(kTimeoutMs / 1000)};
  return pending->Result;
}
