// The request runner against real local HTTP servers, and the server task
// sequences that the screens rely on.
//
// The settings live in a private folder and the session bus points at a
// socket that does not exist, so no real settings or secrets are touched.

#include "events/client.h"
#include "base/errorreport.h"
#include "events/connectionstate.h"
#include "events/events.h"
#include "events/notsent.h"
#include "events/task.h"
#include "events/uiqueue.h"
#include "faultserver.h"
#include "recordingserver.h"
#include "settings/config.h"
#include "events/exceptiontext.h"
#include "web/ejsonerror.h"
#include "values/currency.h"
#include "web/httpexception.h"
#include "web/iwebmobileclient.h"
#include "web/webclienterror.h"
#include "web/webmobileclient.h"
#include "web/webrecords.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

using namespace Qt::Literals::StringLiterals;
using TFault = TFaultServer::TFault;

Q_DECLARE_METATYPE(TFaultServer::TFault)
Q_DECLARE_METATYPE(TWebClientErrorKind)

Q_DECLARE_METATYPE(std::exception_ptr)
Q_DECLARE_METATYPE(TFailureReach)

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

// The failure of `call`, or null.
std::exception_ptr Failure(const std::function<void()> &call)
{
  try {
    call();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

bool IsNotSent(const std::exception_ptr &failure, TNotSentReason reason)
{
  try {
    if (failure)
      std::rethrow_exception(failure);
  } catch (const ENotSent &e) {
    return e.Reason() == reason;
  } catch (...) {
  }
  return false;
}

// A booking of 2 of product 42 into A-01.
void Book(IWebMobileClient &client)
{
  client.PutStockLocation(42, TCurrency::FromInt(2), u"A-01"_s);
}

// The shop of the connection tests: product 42 for any code, 200 for
// everything else.
TRecordingServer::TReply Shop(const TFaultServer::TRequest &r)
{
  if (r.Path == "/product")
    return TRecordingServer::Json(R"({"PLUCODE":42,"DESCR_1":"Tea"})");
  return TRecordingServer::Json(R"({"Authentication":"None"})");
}

// Short figures, so that outages end in a moment: the worker's client gives
// up after 1 s without an answer, probes after 0.5 s, and a probe may start
// every 50 ms. The booking window is long: no booking in these tests is
// meant to be late unless the test moves the clock.
constexpr TWebClientTimeouts kWorkerLimits{1000, 1000, 2000};
TClient::TTimings FastTimings()
{
  TClient::TTimings timings;
  timings.ShortLimits = {500, 500, 500, 1024, 500, 1500};
  timings.ProbeIntervalMs = 50;
  timings.BookingWindowMs = 10 * 60 * 1000;
  return timings;
}

void UseFaultServer(const TFaultServer &server)
{
  TClient::SetFactory([url = server.BaseURL()] {
    return std::make_shared<TWebMobileClient>(url, u"clerk"_s, u"secret"_s, kWorkerLimits);
  });
}

// Every change of the connection state, as the UI thread sees it.
class TChanges : public QObject
{
public:
  QList<bool> online;
  TChanges()
  {
    connect(&TConnectionState::Instance(), &TConnectionState::Changed, this, [this](bool now) { online << now; });
  }
};

// A request at `priority` that holds its turn until Release.
class THeldTurn
{
public:
  explicit THeldTurn(TRequestPriority priority)
  {
    TTask::Run([this, priority, gate = fGate.get_future().share()] {
      TClient::Execute(
        [&](IWebMobileClient &) {
          fInside = true;
          gate.wait();
        },
        priority);
    });
  }
  ~THeldTurn() { Release(); }
  bool Inside() const { return fInside; }
  void Release()
  {
    if (!fReleased.exchange(true))
      fGate.set_value();
  }

private:
  std::promise<void> fGate;
  std::atomic<bool> fInside = false;
  std::atomic<bool> fReleased = false;
};

// Records the events a screen sees, for its own sender only.
class TScreen : public QObject
{
public:
  QStringList log;
  std::vector<TEventSubscription> subscriptions;

  TScreen()
  {
    const auto mode = TDeliveryMode::MainAsync;
    subscriptions.push_back(Bus().Subscribe<IBusyEvent>(mode, this, &TScreen::BusyEvent));
    subscriptions.push_back(Bus().Subscribe<IProductEvent>(mode, this, &TScreen::ProductEvent));
    subscriptions.push_back(Bus().Subscribe<INotFoundEvent>(mode, this, &TScreen::NotFoundEvent));
    subscriptions.push_back(Bus().Subscribe<IErrorEvent>(mode, this, &TScreen::ErrorEvent));
    subscriptions.push_back(Bus().Subscribe<IFinishedEvent>(mode, this, &TScreen::FinishedEvent));
  }

  ~TScreen() override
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

class TestClient : public QObject
{
  Q_OBJECT

private:
  QTemporaryDir fDir;

private slots:
  void initTestCase()
  {
    QVERIFY(fDir.isValid());
    qRegisterMetaType<TFault>();
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray("unix:path=") + QFile::encodeName(fDir.filePath(u"no-such-bus"_s)));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(fDir.filePath(u"config"_s)));
    qunsetenv("DISPLAY");
    QVERIFY(Config().FilePath().startsWith(fDir.path()));
    // Enough pool threads that the tasks below really compete for the lock.
    QThreadPool::globalInstance()->setMaxThreadCount(12);
  }

  void cleanup()
  {
    QThreadPool::globalInstance()->waitForDone();
    TUiQueue::Drain();
    TClient::SetFactory({});
    TClient::SetTimings({});
    TClient::SetClock({});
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

    TScreen screen, other;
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

  // A failed server task's error event says how far its request got,
  // decided from the failure where the task caught it.
  void errorEventCarriesHowFarTheRequestGot_data()
  {
    QTest::addColumn<std::exception_ptr>("failure");
    QTest::addColumn<TFailureReach>("reach");
    const auto engine = [](TWebClientErrorKind kind, bool left) {
      return std::make_exception_ptr(EWebClientError(kind, 7, "engine detail", left));
    };
    THTTPResponse refused;
    refused.StatusCode = 500;
    refused.ReasonPhrase = u"Internal Server Error"_s;
    QTest::newRow("no connection") << engine(TWebClientErrorKind::Unreachable, false) << TFailureReach::NotSent;
    QTest::newRow("answer lost") << engine(TWebClientErrorKind::BrokeOff, true) << TFailureReach::MayHaveReached;
    QTest::newRow("held back") << std::make_exception_ptr(ENotSent(TNotSentReason::Offline)) << TFailureReach::NotSent;
    QTest::newRow("answer unreadable") << std::make_exception_ptr(EJsonError("Invalid body"))
                                       << TFailureReach::MayHaveReached;
    QTest::newRow("server error") << std::make_exception_ptr(EHTTPException(refused)) << TFailureReach::Refused;
  }

  void errorEventCarriesHowFarTheRequestGot()
  {
    QFETCH(std::exception_ptr, failure);
    QFETCH(TFailureReach, reach);
    TEventPtr<IErrorEvent> error;
    const TEventSubscription subscription = Bus().Subscribe<IErrorEvent>(
      TDeliveryMode::Sync,
      std::function<void(const TEventPtr<IErrorEvent> &)>([&](const TEventPtr<IErrorEvent> &event) { error = event; }));
    const QObject sender;
    TTask::ServerTask(&sender, [failure] { std::rethrow_exception(failure); });
    Bus().Unsubscribe(subscription);
    TUiQueue::Drain();
    QVERIFY(error);
    QCOMPARE(error->Sender(), &sender);
    QCOMPARE(error->Value(), ExceptionText(failure));
    QCOMPARE(error->Reach(), reach);
    QCOMPARE(error->MayHaveReachedServer(), reach == TFailureReach::MayHaveReached);
  }

  // One queue: the worker's requests first, then read-backs, probes,
  // background fetches, each in arrival order. A request in progress is not
  // interrupted: here a background fetch holds the turn, and the worker's
  // requests that arrive meanwhile come right after it.
  void servesTheQueueInPriorityOrder()
  {
    TRecordingServer server;
    TDropClientFirst dropClient;
    UseServer(server);
    TClient::Reset();
    THeldTurn held(TRequestPriority::Background);
    QTRY_VERIFY(held.Inside());

    std::mutex mutex;
    QStringList order;
    const auto enqueue = [&](const QString &name, TRequestPriority priority) {
      const int waiting = TClient::Waiting();
      TTask::Run([&, name, priority] {
        TClient::Execute(
          [&, name](IWebMobileClient &) {
            const std::lock_guard lock(mutex);
            order << name;
          },
          priority);
      });
      // Arrival order is the order of this list.
      return QTest::qWaitFor([&] { return TClient::Waiting() == waiting + 1; }, 10000);
    };
    using P = TRequestPriority;
    QVERIFY(enqueue(u"background 1"_s, P::Background));
    QVERIFY(enqueue(u"probe"_s, P::Probe));
    QVERIFY(enqueue(u"read-back 1"_s, P::ReadBack));
    QVERIFY(enqueue(u"worker 1"_s, P::Worker));
    QVERIFY(enqueue(u"background 2"_s, P::Background));
    QVERIFY(enqueue(u"worker 2"_s, P::Worker));
    QVERIFY(enqueue(u"read-back 2"_s, P::ReadBack));
    held.Release();
    QThreadPool::globalInstance()->waitForDone();
    QCOMPARE(order,
             (QStringList{u"worker 1"_s, u"worker 2"_s, u"read-back 1"_s, u"read-back 2"_s, u"probe"_s,
                          u"background 1"_s, u"background 2"_s}));
  }

  // Reset (on the UI thread) waits for the request in progress only, not
  // for those queued behind it: the queued worker's request runs after it,
  // on a new client.
  void resetGoesAheadOfTheQueue()
  {
    TRecordingServer server;
    TDropClientFirst dropClient;
    UseServer(server);
    std::atomic<int> made = 0;
    TClient::SetFactory([&] {
      ++made;
      return std::make_shared<TWebMobileClient>(server.BaseURL(), QString(), QString());
    });
    THeldTurn held(TRequestPriority::Worker);
    QTRY_VERIFY(held.Inside());
    std::atomic<int> madeWhenQueuedRan = 0;
    TTask::Run([&] { TClient::Execute([&](IWebMobileClient &) { madeWhenQueuedRan = made.load(); }); });
    QTRY_COMPARE(TClient::Waiting(), 1);
    std::thread reset([] { TClient::Reset(); });
    QTRY_COMPARE(TClient::Waiting(), 2);
    held.Release();
    reset.join();
    QThreadPool::globalInstance()->waitForDone();
    QCOMPARE(madeWhenQueuedRan.load(), 2);
  }

  // Background work: not counted as the worker's outstanding work, no busy
  // events, and run with the short limits; the worker's next request has
  // the client's own limits again.
  void backgroundWorkIsShortAndUncounted()
  {
    TRecordingServer server;
    TDropClientFirst dropClient;
    server.SetDefaultReply(TRecordingServer::Json("{}"));
    const TWebClientTimeouts own{4000, 8000, 16000};
    TClient::SetFactory(
      [&] { return std::make_shared<TWebMobileClient>(server.BaseURL(), QString(), QString(), own); });
    TClient::TTimings timings;
    timings.ShortLimits = {1000, 2000, 3000, 2048, 500, 6000};
    TClient::SetTimings(timings);

    TScreen screen;
    std::promise<void> gate;
    std::atomic<bool> inside = false;
    std::atomic<bool> finished = false;
    TWebClientTimeouts during;
    TTask::RunBackground(
      TRequestPriority::Background,
      [&, release = gate.get_future().share()](IWebMobileClient &client) {
        during = client.Timeouts();
        client.GetJson(u"/api/system"_s, {});
        inside = true;
        release.wait();
      },
      [&](const std::exception_ptr &failure) { finished = !failure; });
    QTRY_VERIFY(inside);
    QCOMPARE(TTask::Outstanding(), 0);
    gate.set_value();
    QTRY_VERIFY(finished);
    TUiQueue::Drain();
    QVERIFY(screen.log.isEmpty());
    QCOMPARE(during, (TWebClientTimeouts{1000, 2000, 3000, 2048, 500, 6000}));
    TWebClientTimeouts after;
    TClient::Execute([&](IWebMobileClient &client) { after = client.Timeouts(); });
    QCOMPARE(after, own);
  }

  // A dead spot from the first failure to the first answer: the worker's
  // request gives up, the terminal is offline, every other request is
  // refused at once without being sent, probes go by themselves at most once
  // an interval, and the first probe that gets an answer ends it. The next
  // request goes out on a new connection.
  void outageFromGiveUpToBackOnline_data()
  {
    QTest::addColumn<TFault>("fault");
    QTest::addColumn<TWebClientErrorKind>("kind");
    QTest::newRow("server silent") << TFault::Silent << TWebClientErrorKind::TimedOut;
    QTest::newRow("connection refused") << TFault::Refused << TWebClientErrorKind::Unreachable;
  }
  void outageFromGiveUpToBackOnline()
  {
    QFETCH(TFault, fault);
    QFETCH(TWebClientErrorKind, kind);
    TFaultServer server(&Shop);
    TDropClientFirst dropClient;
    UseFaultServer(server);
    TClient::SetTimings(FastTimings());
    TChanges changes;
    const auto count = [&](const QByteArray &method, const QByteArray &path) {
      return server.Count(TFaultServer::Matching(method, path));
    };

    QVERIFY(Lookup(u"A"_s));
    std::set<int> portsBefore;
    for (const auto &request : server.Requests())
      portsBefore.insert(request.RemotePort);

    server.SetFault(fault, {});
    const int probesBefore = TConnectionState::ProbesStarted();
    QElapsedTimer outage;
    outage.start();
    const std::exception_ptr gaveUp = Failure([] { Lookup(u"B"_s); });
    try {
      std::rethrow_exception(gaveUp);
    } catch (const EWebClientError &e) {
      QCOMPARE(e.Kind(), kind);
    } catch (...) {
      QFAIL("the lookup did not fail in the engine");
    }
    QVERIFY(TConnectionState::IsConnectionFailure(gaveUp));
    QVERIFY(TConnectionState::IsOffline());
    QTRY_COMPARE(changes.online, QList<bool>{false});

    // Refused at once, at every priority but a probe's, and nothing sent.
    QVERIFY(IsNotSent(Failure([] { Lookup(u"C"_s); }), TNotSentReason::Offline));
    QVERIFY(IsNotSent(Failure([] { TClient::ExecuteBooking(TClient::Now(), &Book); }), TNotSentReason::Offline));
    for (const auto priority : {TRequestPriority::ReadBack, TRequestPriority::Background}) {
      QVERIFY(IsNotSent(Failure([priority] { TClient::Execute(&Book, priority); }), TNotSentReason::Offline));
    }
    const int productsSent = fault == TFault::Silent ? 2 : 1;
    QCOMPARE(count("GET", "/product"), productsSent);
    QCOMPARE(count("PUT", "/stocklocation"), 0);

    const auto probes = [&] { return TConnectionState::ProbesStarted() - probesBefore; };
    QTRY_VERIFY_WITH_TIMEOUT(probes() >= 3, 15000);
    if (fault == TFault::Silent)
      QVERIFY(count("GET", "/api/system") >= 2);  // real requests
    server.ClearFault();
    QTRY_COMPARE_WITH_TIMEOUT(changes.online, (QList<bool>{false, true}), 15000);
    QVERIFY(!TConnectionState::IsOffline());
    // At most one probe an interval (refused ones fail at once and would
    // otherwise follow each other without a pause).
    const qint64 elapsed = outage.elapsed();
    QVERIFY2(probes() <= 1 + elapsed / FastTimings().ProbeIntervalMs,
             qPrintable(u"%1 probes in %2 ms"_s.arg(probes()).arg(elapsed)));

    QVERIFY(Lookup(u"D"_s));
    QCOMPARE(count("GET", "/product"), productsSent + 1);
    QVERIFY(!portsBefore.count(server.Requests().constLast().RemotePort));
    QCOMPARE(count("PUT", "/stocklocation"), 0);
  }

  // A booking typed ahead of a lookup that then times out: it waits behind
  // the lookup, is refused when the terminal goes offline, and does not go
  // out when the connection returns; nor does a booking pressed before the
  // outage. One pressed after the return does.
  void bookingBehindAHungLookupNeverLeaves()
  {
    TFaultServer server(&Shop);
    TDropClientFirst dropClient;
    // The lookup waits 3 s for its answer: time enough for the booking to
    // queue up behind it on a busy machine.
    TClient::SetFactory([url = server.BaseURL()] {
      return std::make_shared<TWebMobileClient>(url, u"clerk"_s, u"secret"_s, TWebClientTimeouts{1000, 3000, 2000});
    });
    TClient::SetTimings(FastTimings());
    const auto puts = [&] { return server.Count(TFaultServer::Matching("PUT", "/stocklocation")); };
    QVERIFY(Lookup(u"A"_s));

    server.SetFault(TFault::SlowerThanTimeout, TFaultServer::Matching("GET", "/product"));
    std::exception_ptr lookupFailure, bookingFailure;
    std::atomic<bool> lookupDone = false, bookingDone = false;
    TTask::Run([&] {
      lookupFailure = Failure([] { Lookup(u"B"_s); });
      lookupDone = true;
    });
    QTRY_COMPARE(server.Count(TFaultServer::Matching("GET", "/product")), 2);
    const TClient::TTimePoint pressed = TClient::Now();
    TTask::Run([&] {
      bookingFailure = Failure([pressed] { TClient::ExecuteBooking(pressed, &Book); });
      bookingDone = true;
    });
    QTRY_COMPARE(TClient::Waiting(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(lookupDone && bookingDone, 15000);

    QVERIFY(TConnectionState::IsConnectionFailure(lookupFailure));
    QVERIFY(IsNotSent(bookingFailure, TNotSentReason::Offline));
    QVERIFY(TConnectionState::IsConnectionFailure(bookingFailure));
    QVERIFY(!TTask::MayHaveReachedServer(bookingFailure));

    // The probes are answered: the connection returns.
    server.ClearFault();
    QTRY_VERIFY_WITH_TIMEOUT(!TConnectionState::IsOffline(), 15000);
    QVERIFY(IsNotSent(Failure([pressed] { TClient::ExecuteBooking(pressed, &Book); }), TNotSentReason::Offline));
    QCOMPARE(puts(), 0);
    TClient::ExecuteBooking(TClient::Now(), &Book);
    QCOMPARE(puts(), 1);
  }

  // A booking starts within the window after its key press, or not at all.
  void bookingStartsWithinItsWindow_data()
  {
    QTest::addColumn<int>("waitedMs");
    QTest::addColumn<bool>("sent");
    const int window = TClient::Timings().BookingWindowMs;
    QTest::newRow("at once") << 0 << true;
    QTest::newRow("at the end of the window") << window << true;
    QTest::newRow("past the window") << window + 1 << false;
  }
  void bookingStartsWithinItsWindow()
  {
    QFETCH(int, waitedMs);
    QFETCH(bool, sent);
    TRecordingServer server;
    TDropClientFirst dropClient;
    server.SetDefaultReply(TRecordingServer::Json("{}"));
    UseServer(server);
    TClient::Reset();
    TClient::TTimePoint now = std::chrono::steady_clock::now();
    TClient::SetClock([&now] { return now; });
    const TClient::TTimePoint pressed = TClient::Now();
    now += std::chrono::milliseconds(waitedMs);
    const std::exception_ptr failure = Failure([pressed] { TClient::ExecuteBooking(pressed, &Book); });
    QCOMPARE(failure == nullptr, sent);
    if (!sent) {
      QVERIFY(IsNotSent(failure, TNotSentReason::Late));
      QVERIFY(!TTask::MayHaveReachedServer(failure));
    }
    QCOMPARE(server.RequestCount(), sent ? 1 : 0);
  }

  // Only the worker's own requests on the shared client decide: a time-out
  // of Configuration's Test Connection (its own client) or of a background
  // fetch leaves the terminal online. The Test Connection is sent while
  // offline too.
  void onlyTheWorkersRequestsMakeItOffline_data()
  {
    QTest::addColumn<QString>("who");
    QTest::addColumn<bool>("offline");
    QTest::newRow("worker") << u"worker"_s << true;
    QTest::newRow("test connection") << u"test connection"_s << false;
    QTest::newRow("background") << u"background"_s << false;
  }
  void onlyTheWorkersRequestsMakeItOffline()
  {
    QFETCH(QString, who);
    QFETCH(bool, offline);
    TFaultServer server(&Shop);
    TDropClientFirst dropClient;
    UseFaultServer(server);
    TClient::SetTimings(FastTimings());
    server.SetFault(TFault::Silent, {});
    TWebMobileClient own(server.BaseURL(), QString(), QString(), kWorkerLimits);
    std::exception_ptr failure;
    if (who == u"worker"_s) {
      failure = Failure([] { Lookup(u"A"_s); });
    } else if (who == u"test connection"_s) {
      failure = Failure([&] { TClient::ExecuteOn(own, [](IWebMobileClient &c) { c.GetProduct(u"A"_s); }); });
    } else {
      std::atomic<bool> done = false;
      TTask::RunBackground(
        TRequestPriority::Background, [](IWebMobileClient &c) { c.GetProduct(u"A"_s); },
        [&](const std::exception_ptr &e) {
          failure = e;
          done = true;
        });
      QTRY_VERIFY_WITH_TIMEOUT(done, 15000);
    }
    QVERIFY(TConnectionState::IsConnectionFailure(failure));
    QCOMPARE(TConnectionState::IsOffline(), offline);

    if (offline) {
      // Test Connection still goes out while offline.
      server.ClearFault();
      TClient::ExecuteOn(own, [](IWebMobileClient &c) { QVERIFY(c.GetProduct(u"A"_s)); });
      QVERIFY(server.Count([](const TFaultServer::TRequest &r) { return r.Path == "/product"; }) == 2);
    }
  }

  // Reset (new settings) ends an outage without a probe.
  void resetEndsAnOutage()
  {
    TFaultServer server(&Shop);
    TDropClientFirst dropClient;
    UseFaultServer(server);
    TClient::TTimings timings = FastTimings();
    timings.ProbeIntervalMs = 60 * 60 * 1000;
    TClient::SetTimings(timings);
    TChanges changes;
    server.SetFault(TFault::Refused, {});
    QVERIFY(Failure([] { Lookup(u"A"_s); }));
    QVERIFY(TConnectionState::IsOffline());
    server.ClearFault();
    TClient::Reset();
    QVERIFY(!TConnectionState::IsOffline());
    QTRY_COMPARE(changes.online, (QList<bool>{false, true}));
    QVERIFY(Lookup(u"B"_s));
    QCOMPARE(server.Count(TFaultServer::Matching("GET", "/api/system")), 0);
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

QTEST_GUILESS_MAIN(TestClient)
#include "tst_client.moc"
