#include "task.h"

#include "events/busyevent.h"
#include "events/errorevent.h"
#include "events/eventbus.h"
#include "events/uiqueue.h"

#include "web/ejsonerror.h"
#include "web/eloginfailed.h"
#include "web/httpexception.h"
#include "web/webclienterror.h"

#include "events/threadhandover.h"

#include <QRunnable>
#include <QThreadPool>

#include <atomic>

#include <curl/curl.h>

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
      const QString message = TTask::Message(std::current_exception());
      TUiQueue::Post([message] { TUiQueue::ReportError(message); });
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
  // The text goes on an error overlay in front of shop-floor staff: say what
  // failed in their terms and what to do, and keep the technical detail in
  // brackets for whoever they ask for help.
  try {
    if (failure)
      std::rethrow_exception(failure);
  } catch (const ILoginFailure &login) {
    const auto *e = dynamic_cast<const std::exception *>(&login);
    return QStringLiteral("Login to the server failed (%1). Check the user name and password under Configuration.")
      .arg(e ? QString::fromUtf8(e->what()) : QString());
  } catch (const EHTTPException &e) {
    const QString text = QString::fromUtf8(e.what());
    if (e.StatusCode() == 401)
      return text + QStringLiteral(": the server refused the user name or password. Check them under Configuration.");
    return text;
  } catch (const EWebClientError &e) {
    QString text;
    switch (e.EngineCode()) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
      text = QStringLiteral("Cannot reach the server. Check the network connection and the server address under Configuration.");
      break;
    case CURLE_OPERATION_TIMEDOUT:
      text = QStringLiteral("The server did not answer in time. Check the network connection and try again.");
      break;
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_FAIL_REWIND:
      text = QStringLiteral("The connection to the server broke off before its answer came.");
      break;
    default:
      text = QStringLiteral("The server could not be reached.");
      break;
    }
    return text + QStringLiteral(" (") + QString::fromUtf8(e.what()) + QLatin1Char(')');
  } catch (const EJsonError &e) {
    // The parser's own wording ("[json.exception.parse_error.101] parse error
    // at line 1, column 70: ...") means nothing on the shop floor.
    const QString detail = QString::fromUtf8(e.what());
    QString text = QStringLiteral("The server's answer could not be read");
    if (!detail.startsWith(QStringLiteral("[json.exception")))
      text += QStringLiteral(" (") + detail + QLatin1Char(')');
    return text + QStringLiteral(". Try again; if it keeps happening, tell the server's administrator.");
  } catch (const std::exception &e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
  }
  return QStringLiteral("Unknown error");
}

bool TTask::MayHaveReachedServer(const std::exception_ptr &failure)
{
  try {
    if (failure)
      std::rethrow_exception(failure);
  } catch (const EWebClientError &e) {
    switch (e.EngineCode()) {
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_FAIL_REWIND:
      return true;
    default:
      return false;
    }
  } catch (const EJsonError &) {
    // The server answered with success, but what it said could not be read:
    // whatever the request asked for may have been done.
    return true;
  } catch (...) {
  }
  return false;
}
