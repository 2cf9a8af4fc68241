// The request runner against real local HTTP servers, and the server task
// sequences that the screens rely on.
//
// The settings live in a private folder and the session bus points at a
// socket that does not exist, so no real settings or secrets are touched.

#include "events/client.h"
#include "base/errorreport.h"
#include "events/events.h"
#include "events/task.h"
#include "events/uiqueue.h"
#include "recordingserver.h"
#include "settings/config.h"
#include "web/httpexception.h"
#include "web/iwebmobileclient.h"
#include "web/webmobileclient.h"
#include "web/webrecords.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

void UseServer(const TRecordingServer &server)
{
  Config().SetServerAddress(server.BaseURL());
  Config().SetServerUsername(QString());
  Config().SetServerPassword(QString());
}

int ProductRequests(const TRecordingServer &server)
{
  int count = 0;
  for (const auto &request : server.Requests())
    count += request.Path == "/product" ? 1 : 0;
  return count;
}

// One product lookup through the runner; true when the server knew the code.
bool Lookup(const QString &code)
{
  std::unique_ptr<TWebProduct> product;
  TClient::Execute([&](IWebMobileClient &client) { product = client.GetProduct(code); });
  return product != nullptr;
}

// Declared after a test's servers: drops the cached client (and so its
// kept-alive connection) before the servers stop, which would otherwise wait
// for the idle connection to time out.
struct TDropClientFirst
{
  ~TDropClientFirst()
  {
    QThreadPool::globalInstance()->waitForDone();
    TClient::Reset();
  }
};

// Stands in for a screen: subscribes to what a scan screen subscribes to and
// records the events sent for it (its own sender only).
class TEventRecorder : public QObject
{
public:
  QStringList log;
  std::vector<TEventSubscription> subscriptions;

  TEventRecorder()
  {
    const auto mode = TDeliveryMode::MainAsync;
    subscriptions.push_back(Bus().Subscribe<IBusyEvent>(mode, this, &TEventRecorder::BusyEvent));
    subscriptions.push_back(Bus().Subscribe<IProductEvent>(mode, this, &TEventRecorder::ProductEvent));
    subscriptions.push_back(Bus().Subscribe<INotFoundEvent>(mode, this, &TEventRecorder::NotFoundEvent));
    subscriptions.push_back(Bus().Subscribe<IErrorEvent>(mode, this, &TEventRecorder::ErrorEvent));
    subscriptions.push_back(Bus().Subscribe<IFinishedEvent>(mode, this, &TEventRecorder::FinishedEvent));
  }

  ~TEventRecorder() override
  {
    for (auto &s : subscriptions)
      s->WaitFor();
    for (auto &s : subscriptions)
      Bus().Unsubscribe(s);
  }

  void BusyEvent(const TEventPtr<IBusyEvent> &e)
  {
    if (e->Sender() == this)
      log << (e->Value() ? u"busy:on"_s : u"busy:off"_s);
  }
  void ProductEvent(const TEventPtr<IProductEvent> &e)
  {
    if (e->Sender() == this)
      log << u"product:"_s + QString::number(e->Value().PLUCode);
  }
  void NotFoundEvent(const TEventPtr<INotFoundEvent> &e)
  {
    if (e->Sender() == this)
      log << u"notfound"_s;
  }
  void ErrorEvent(const TEventPtr<IErrorEvent> &e)
  {
    if (e->Sender() == this)
      log << u"error:"_s + e->Value();
  }
  void FinishedEvent(const TEventPtr<IFinishedEvent> &e)
  {
    if (e->Sender() == this)
      log << u"finished"_s;
  }
};

}  // namespace

class TClientTest : public QObject
{
  Q_OBJECT

private:
  QTemporaryDir fDir;

private slots:
  void initTestCase()
  {
    QVERIFY(fDir.isValid());
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray("unix:path=") + QFile::encodeName(fDir.filePath(u"no-such-bus"_s)));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(fDir.filePath(u"config"_s)));
    qunsetenv("DISPLAY");
    QVERIFY(Config().FilePath().startsWith(fDir.path()));
    // Enough pool threads that the tasks below really compete for the lock.
    QThreadPool::globalInstance()->setMaxThreadCount(8);
  }

  void cleanup()
  {
    QThreadPool::globalInstance()->waitForDone();
    TUiQueue::Drain();
    TClient::SetFactory({});
  }

  // Runs first: nothing has been created yet in this process.
  void resetBeforeAnyClientIsHarmless()
  {
    TRecordingServer server;
    TDropClientFirst dropClient;
    UseServer(server);
    TClient::Reset();
    TClient::Reset();
    QVERIFY(!Lookup(u"A"_s));
    QCOMPARE(ProductRequests(server), 1);
  }

  // At most one request on the wire, whatever the number of tasks.
  void serialisesConcurrentRequests()
  {
    TRecordingServer server;
    TDropClientFirst dropClient;
    server.SetHandler([](const TRecordingServer::TRequest &) {
      TRecordingServer::TReply reply = TRecordingServer::Status(404);
      reply.DelayMs = 20;
      return reply;
    });
    UseServer(server);
    TClient::Reset();

    constexpr int kTasks = 8;
    std::atomic<int> inside = 0, mostInside = 0, done = 0, failures = 0;
    for (int i = 0; i < kTasks; ++i) {
      TTask::Run([&, i] {
        try {
          TClient::Execute([&](IWebMobileClient &client) {
            const int now = ++inside;
            int seen = mostInside;
            while (now > seen && !mostInside.compare_exchange_weak(seen, now)) {
            }
            client.GetProduct(QString::number(i));
            --inside;
          });
        } catch (...) {
          ++failures;
        }
        ++done;
      });
    }
    QTRY_COMPARE_WITH_TIMEOUT(done.load(), kTasks, 30000);
    QCOMPARE(failures.load(), 0);
    QCOMPARE(mostInside.load(), 1);
    QCOMPARE(ProductRequests(server), kTasks);
    QCOMPARE(server.MaxConcurrency(), 1);
  }

  // The cached client is kept across settings changes until Reset; the next
  // request after Reset goes to the new address.
  void resetMakesTheNextRequestUseTheNewAddress()
  {
    TRecordingServer first, second;
    TDropClientFirst dropClient;
    UseServer(first);
    TClient::Reset();
    Lookup(u"A"_s);
    Config().SetServerAddress(second.BaseURL());
    Lookup(u"B"_s);
    QCOMPARE(ProductRequests(first), 2);
    QCOMPARE(ProductRequests(second), 0);

    TClient::Reset();
    Lookup(u"C"_s);
    QCOMPARE(ProductRequests(first), 2);
    QCOMPARE(ProductRequests(second), 1);
  }

  // A failing procedure reaches the caller, releases the lock and keeps the
  // cached client for the next request.
  void failingProcedureLeavesTheRunnerUsable()
  {
    TRecordingServer server;
    TDropClientFirst dropClient;
    server.Enqueue("GET", "/product", TRecordingServer::Status(500));
    UseServer(server);
    TClient::Reset();

    const IWebMobileClient *used = nullptr;
    QVERIFY_THROWS_EXCEPTION(EHTTPException, TClient::Execute([&](IWebMobileClient &client) {
                               used = &client;
                               client.GetProduct(u"A"_s);
                             }));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             TClient::Execute([](IWebMobileClient &) { throw std::runtime_error("own failure"); }));

    const IWebMobileClient *next = nullptr;
    TClient::Execute([&](IWebMobileClient &client) {
      next = &client;
      QVERIFY(!client.GetProduct(u"B"_s));
    });
    QVERIFY(used != nullptr);
    QCOMPARE(next, used);
    QCOMPARE(ProductRequests(server), 2);
  }

  // A failed creation reaches the caller and caches nothing: the next
  // request tries again, and a created client is then kept.
  void failedCreationCachesNothing()
  {
    TRecordingServer server;
    TDropClientFirst dropClient;
    UseServer(server);
    int creations = 0;
    TClient::SetFactory([&]() -> std::shared_ptr<IWebMobileClient> {
      if (++creations == 1)
        throw std::runtime_error("cannot create");
      return std::make_shared<TWebMobileClient>(Config().ServerAddress(), Config().ServerUsername(),
                                                Config().ServerPassword());
    });
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, Lookup(u"A"_s));
    QCOMPARE(ProductRequests(server), 0);
    Lookup(u"B"_s);
    Lookup(u"C"_s);
    QCOMPARE(creations, 2);
    QCOMPARE(ProductRequests(server), 2);
  }

  // Reset (the settings screen, on the UI thread) waits for a request in
  // progress.
  void resetWaitsForTheRequestInProgress()
  {
    TRecordingServer server;
    TDropClientFirst dropClient;
    server.SetHandler([](const TRecordingServer::TRequest &) {
      TRecordingServer::TReply reply = TRecordingServer::Status(404);
      reply.DelayMs = 300;
      return reply;
    });
    UseServer(server);
    TClient::Reset();
    std::atomic<bool> finished = false;
    TTask::Run([&] {
      TClient::Execute([&](IWebMobileClient &client) {
        client.GetProduct(u"A"_s);
        finished = true;
      });
    });
    QVERIFY(server.WaitForRequests(1));
    TClient::Reset();
    QVERIFY(finished);
  }

  // What a screen sees from its server tasks, in order.
  void serverTaskPostsTheScreenSequence_data()
  {
    QTest::addColumn<bool>("recording");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("expected");
    const QString failure = u"error:HTTP Error 500 Internal Server Error"_s;
    QTest::newRow("lookup found") << false << 200 << QStringList{u"busy:on"_s, u"product:42"_s, u"busy:off"_s};
    QTest::newRow("lookup not found") << false << 404 << QStringList{u"busy:on"_s, u"notfound"_s, u"busy:off"_s};
    QTest::newRow("lookup failed") << false << 500 << QStringList{u"busy:on"_s, u"busy:off"_s, failure};
    QTest::newRow("recording done") << true << 200 << QStringList{u"busy:on"_s, u"busy:off"_s, u"finished"_s};
    QTest::newRow("recording failed") << true << 500 << QStringList{u"busy:on"_s, u"busy:off"_s, failure};
  }

  void serverTaskPostsTheScreenSequence()
  {
    QFETCH(bool, recording);
    QFETCH(int, status);
    QFETCH(QStringList, expected);
    TRecordingServer server;
    TDropClientFirst dropClient;
    server.SetDefaultReply(status == 200 ? TRecordingServer::Json(R"({"PLUCODE":42,"DESCR_1":"Tea"})")
                                         : TRecordingServer::Status(status));
    UseServer(server);
    TClient::Reset();

    TEventRecorder screen, other;
    const QObject *sender = &screen;
    if (recording) {
      TTask::RunServerTask(
        sender, [] { TClient::Execute([](IWebMobileClient &c) { c.PostBarcode(u"4006381333931"_s, 42); }); },
        [sender] { Bus().Post<IFinishedEvent>(std::make_shared<TFinishedEvent>(sender)); });
    } else {
      TTask::RunServerTask(sender, [sender] {
        std::unique_ptr<TWebProduct> product;
        TClient::Execute([&](IWebMobileClient &c) { product = c.GetProduct(u"4006381333931"_s); });
        if (product)
          Bus().Post<IProductEvent>(std::make_shared<TProductEvent>(sender, std::move(product)));
        else
          Bus().Post<INotFoundEvent>(std::make_shared<TNotFoundEvent>(sender));
      });
    }
    QTRY_COMPARE_WITH_TIMEOUT(screen.log.size(), expected.size(), 15000);
    QThreadPool::globalInstance()->waitForDone();
    TUiQueue::Drain();
    QCOMPARE(screen.log, expected);
    QVERIFY(other.log.isEmpty());
  }

  // An exception that escapes a plain task reaches the general error report
  // on the UI thread instead of ending the program.
  void escapedTaskFailureIsReported()
  {
    QStringList reports;
    auto previous = TErrorReport::Set([&](const QString &m) { reports << m; });
    TTask::Run([] { throw std::runtime_error("lost task"); });
    QTRY_COMPARE(reports, QStringList{u"lost task"_s});
    TErrorReport::Set(previous);
  }
};

QTEST_GUILESS_MAIN(TClientTest)
#include "tst_client.moc"
