#include "events/events.h"
#include "base/errorreport.h"
#include "events/objectevent.h"
#include "events/uiqueue.h"

#include <QCoreApplication>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>
#include <stdexcept>
#include <deque>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// A record whose destruction the tests can see.
struct TTracked
{
  explicit TTracked(std::atomic<int> *freed) : fFreed(freed) {}
  ~TTracked() { ++*fFreed; }
  std::atomic<int> *fFreed;
  int fData = 42;
};

class ITrackedEvent : public virtual IValueEvent<TTracked>
{};

class TTrackedEvent final : public TObjectEvent<TTracked>, public ITrackedEvent
{
public:
  TTrackedEvent(const QObject *sender, std::unique_ptr<TTracked> value)
    : TObjectEvent<TTracked>(sender, std::move(value))
  {}
};

template <class T> std::function<void(const TEventPtr<T> &)> Handler(std::function<void(const TEventPtr<T> &)> f)
{
  return f;
}

// Cancels and removes the subscriptions a test made, also when it fails.
struct TSubscriptions
{
  std::deque<TEventSubscription> list;  // stable references
  TEventSubscription &operator<<(TEventSubscription s) { return list.emplace_back(std::move(s)); }
  ~TSubscriptions()
  {
    for (auto &s : list) {
      if (!s)
        continue;
      s->WaitFor();
      Bus().Unsubscribe(s);
    }
    TUiQueue::Drain();
  }
};

// A screen-like receiver with member handlers.
class TReceiver : public QObject
{
public:
  QStringList log;
  void CodeEvent(const TEventPtr<ICodeEvent> &event) { log << u"code:"_s + event->Value(); }
  void BusyEvent(const TEventPtr<IBusyEvent> &event) { log << (event->Value() ? u"busy:on"_s : u"busy:off"_s); }
  void NotFoundEvent(const TEventPtr<INotFoundEvent> &) { log << u"notfound"_s; }
};

}  // namespace

class TEventBusTest : public QObject
{
  Q_OBJECT

private slots:
  void init()
  {
    TUiQueue::Drain();
    fReports.clear();
    fPreviousReport = TErrorReport::Set([this](const QString &m) { fReports << m; });
  }

  void cleanup()
  {
    TUiQueue::Drain();
    TErrorReport::Set(fPreviousReport);
  }

  // Deliveries of different event types and other queue steps keep the order
  // in which they were posted, and none runs inside the posting code.
  void keepsPostingOrderAcrossTypesAndQueueSteps_data()
  {
    QTest::addColumn<bool>("fromPoolThread");
    QTest::newRow("ui thread") << false;
    QTest::newRow("other thread") << true;
  }

  void keepsPostingOrderAcrossTypesAndQueueSteps()
  {
    QFETCH(bool, fromPoolThread);
    TReceiver screen;
    TSubscriptions subs;
    subs << Bus().Subscribe<ICodeEvent>(TDeliveryMode::MainAsync, &screen, &TReceiver::CodeEvent);
    subs << Bus().Subscribe<INotFoundEvent>(TDeliveryMode::MainAsync, &screen, &TReceiver::NotFoundEvent);
    subs << Bus().Subscribe<IBusyEvent>(TDeliveryMode::MainAsync, &screen, &TReceiver::BusyEvent);

    auto poster = [&] {
      Bus().Post<IBusyEvent>(std::make_shared<TBusyEvent>(&screen, true));
      Bus().Post<ICodeEvent>(std::make_shared<TCodeEvent>(&screen, u"4006381333931"_s));
      TUiQueue::Post([&] { screen.log << u"step"_s; });
      Bus().Post<INotFoundEvent>(std::make_shared<TNotFoundEvent>(&screen));
      Bus().Post<IBusyEvent>(std::make_shared<TBusyEvent>(&screen, false));
    };
    if (fromPoolThread) {
      std::thread(poster).join();
    } else {
      poster();
    }
    QVERIFY(screen.log.isEmpty());
    QTRY_COMPARE(screen.log.size(), 5);
    QCOMPARE(screen.log, (QStringList{u"busy:on"_s, u"code:4006381333931"_s, u"step"_s, u"notfound"_s, u"busy:off"_s}));
  }

  // Delivery is by the exact type an event is posted as, never by a base
  // interface or a sibling with the same value type.
  void deliversByExactType()
  {
    int base = 0, code = 0, error = 0;
    TSubscriptions subs;
    subs << Bus().Subscribe<IBaseEvent>(TDeliveryMode::MainAsync, Handler<IBaseEvent>([&](const auto &) { ++base; }));
    subs << Bus().Subscribe<ICodeEvent>(TDeliveryMode::MainAsync, Handler<ICodeEvent>([&](const auto &) { ++code; }));
    subs << Bus().Subscribe<IErrorEvent>(TDeliveryMode::MainAsync,
                                         Handler<IErrorEvent>([&](const auto &) { ++error; }));

    auto event = std::make_shared<TCodeEvent>(nullptr, u"X"_s);
    Bus().Post<ICodeEvent>(event);
    TUiQueue::Drain();
    QCOMPARE((std::vector<int>{base, code, error}), (std::vector<int>{0, 1, 0}));

    Bus().Post<IBaseEvent>(event);
    Bus().Post<IErrorEvent>(std::make_shared<TErrorEvent>(nullptr, u"X"_s));
    TUiQueue::Drain();
    QCOMPARE((std::vector<int>{base, code, error}), (std::vector<int>{1, 1, 1}));

    // Nobody subscribes to label print events: posting them does nothing.
    const int pending = TUiQueue::Pending();
    Bus().Post<ILabelPrintEvent>(std::make_shared<TLabelPrintEvent>(nullptr, 3, TCurrency::FromScaled(19900)));
    QCOMPARE(TUiQueue::Pending(), pending);
  }

  // Two open screens both receive every event; each tells its own by Sender.
  void everySubscriberGetsEveryEvent()
  {
    TReceiver first, second;
    TSubscriptions subs;
    subs << Bus().Subscribe<IBusyEvent>(TDeliveryMode::MainAsync, &first, &TReceiver::BusyEvent);
    subs << Bus().Subscribe<IBusyEvent>(TDeliveryMode::MainAsync, &second, &TReceiver::BusyEvent);
    std::vector<const QObject *> senders;
    subs << Bus().Subscribe<IBusyEvent>(TDeliveryMode::MainAsync,
                                        Handler<IBusyEvent>([&](const auto &e) { senders.push_back(e->Sender()); }));

    Bus().Post<IBusyEvent>(std::make_shared<TBusyEvent>(&first, true));
    Bus().Post<IBusyEvent>(std::make_shared<TBusyEvent>(&second, false));
    TUiQueue::Drain();
    const QStringList expected{u"busy:on"_s, u"busy:off"_s};
    QCOMPARE(first.log, expected);
    QCOMPARE(second.log, expected);
    QCOMPARE(senders, (std::vector<const QObject *>{&first, &second}));
  }

  // Deliveries already queued for a subscription that has since been
  // cancelled or removed call nothing, and later posts queue nothing for it.
  void nothingDeliveredAfterWaitForOrUnsubscribe_data()
  {
    QTest::addColumn<bool>("waitFor");
    QTest::addColumn<bool>("unsubscribe");
    QTest::newRow("WaitFor") << true << false;
    QTest::newRow("Unsubscribe") << false << true;
    QTest::newRow("WaitFor then Unsubscribe") << true << true;
  }

  void nothingDeliveredAfterWaitForOrUnsubscribe()
  {
    QFETCH(bool, waitFor);
    QFETCH(bool, unsubscribe);
    int calls = 0, otherCalls = 0;
    TSubscriptions subs;
    TEventSubscription sub = subs << Bus().Subscribe<ICodeEvent>(TDeliveryMode::MainAsync,
                                                                 Handler<ICodeEvent>([&](const auto &) { ++calls; }));
    subs << Bus().Subscribe<ICodeEvent>(TDeliveryMode::MainAsync,
                                        Handler<ICodeEvent>([&](const auto &) { ++otherCalls; }));

    Bus().Post<ICodeEvent>(std::make_shared<TCodeEvent>(nullptr, u"A"_s));
    Bus().Post<ICodeEvent>(std::make_shared<TCodeEvent>(nullptr, u"B"_s));
    QVERIFY(!sub->IsCanceled());
    if (waitFor)
      sub->WaitFor();
    if (unsubscribe)
      Bus().Unsubscribe(sub);
    QVERIFY(sub->IsCanceled());
    Bus().Post<ICodeEvent>(std::make_shared<TCodeEvent>(nullptr, u"C"_s));
    TUiQueue::Drain();
    QCOMPARE(calls, 0);
    QCOMPARE(otherCalls, 3);
    QCOMPARE(Bus().SubscriberCount<ICodeEvent>(), unsubscribe ? 1 : 2);
  }

  // A handler may cancel its own subscription (a screen closing itself):
  // WaitFor on the UI thread returns at once and the next delivery is dropped.
  void waitForInsideOwnHandlerReturnsAtOnce()
  {
    int calls = 0;
    TSubscriptions subs;
    TEventSubscription &sub = subs << TEventSubscription();
    sub = Bus().Subscribe<ICodeEvent>(TDeliveryMode::MainAsync, Handler<ICodeEvent>([&](const auto &) {
                                        ++calls;
                                        sub->WaitFor();
                                      }));
    Bus().Post<ICodeEvent>(std::make_shared<TCodeEvent>(nullptr, u"A"_s));
    Bus().Post<ICodeEvent>(std::make_shared<TCodeEvent>(nullptr, u"B"_s));
    TUiQueue::Drain();
    QCOMPARE(calls, 1);
  }

  // The record of an owning event lives exactly as long as the event: it is
  // freed once the poster and every delivery have let go, and kept while a
  // handler holds the event.
  void ownedRecordLivesAsLongAsTheEvent_data()
  {
    QTest::addColumn<bool>("handlerKeeps");
    QTest::newRow("handler lets go") << false;
    QTest::newRow("handler keeps the event") << true;
  }

  void ownedRecordLivesAsLongAsTheEvent()
  {
    QFETCH(bool, handlerKeeps);
    std::atomic<int> freed = 0;
    TEventPtr<ITrackedEvent> kept;
    int seen = 0;
    TSubscriptions subs;
    for (int i = 0; i < 2; ++i) {
      subs << Bus().Subscribe<ITrackedEvent>(TDeliveryMode::MainAsync,
                                             Handler<ITrackedEvent>([&](const TEventPtr<ITrackedEvent> &e) {
                                               seen += e->Value().fData;
                                               if (handlerKeeps)
                                                 kept = e;
                                             }));
    }

    std::thread([&] {
      Bus().Post<ITrackedEvent>(std::make_shared<TTrackedEvent>(nullptr, std::make_unique<TTracked>(&freed)));
    }).join();
    QCOMPARE(freed.load(), 0);  // the queued deliveries hold it
    TUiQueue::Drain();
    QCOMPARE(seen, 84);
    QCOMPARE(freed.load(), handlerKeeps ? 0 : 1);
    if (handlerKeeps) {
      QCOMPARE(kept->Value().fData, 42);
      kept.reset();
      QCOMPARE(freed.load(), 1);
    }
  }

  // Many threads posting at once: nothing is lost and each thread's events
  // arrive in the order that thread posted them.
  void manyThreadsPostingKeepEachThreadsOrder()
  {
    constexpr int kThreads = 8;
    constexpr int kPerThread = 1000;
    std::vector<int> next(kThreads, 0);
    int total = 0, outOfOrder = 0;
    TSubscriptions subs;
    subs << Bus().Subscribe<IPickNoEvent>(TDeliveryMode::MainAsync, Handler<IPickNoEvent>([&](const auto &e) {
                                            const int thread = e->Value() / kPerThread;
                                            const int seq = e->Value() % kPerThread;
                                            if (seq != next[size_t(thread)])
                                              ++outOfOrder;
                                            next[size_t(thread)] = seq + 1;
                                            ++total;
                                          }));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([t] {
        for (int i = 0; i < kPerThread; ++i)
          Bus().Post<IPickNoEvent>(std::make_shared<TPickNoEvent>(nullptr, t * kPerThread + i));
      });
    }
    for (auto &thread : threads)
      thread.join();
    QTRY_COMPARE_WITH_TIMEOUT(total, kThreads * kPerThread, 60000);
    QCOMPARE(outOfOrder, 0);
  }

  // A failing handler ends its own delivery only: the error reaches the
  // general report, the other subscriber still gets the event, and the
  // failing subscription was left properly (it gets the next event, and
  // WaitFor does not hang on it).
  void handlerExceptionIsReportedAndOthersStillDeliver()
  {
    int failing = 0, other = 0;
    TSubscriptions subs;
    TEventSubscription bad = subs << Bus().Subscribe<ICodeEvent>(
                               TDeliveryMode::MainAsync, Handler<ICodeEvent>([&](const TEventPtr<ICodeEvent> &e) {
                                 ++failing;
                                 throw std::runtime_error((u"no such code "_s + e->Value()).toStdString());
                               }));
    subs << Bus().Subscribe<ICodeEvent>(TDeliveryMode::MainAsync, Handler<ICodeEvent>([&](const auto &) { ++other; }));

    Bus().Post<ICodeEvent>(std::make_shared<TCodeEvent>(nullptr, u"A"_s));
    Bus().Post<ICodeEvent>(std::make_shared<TCodeEvent>(nullptr, u"B"_s));
    TUiQueue::Drain();
    QCOMPARE(failing, 2);
    QCOMPARE(other, 2);
    QCOMPARE(fReports, (QStringList{u"no such code A"_s, u"no such code B"_s}));
    bad->WaitFor();
  }

  // Sync delivery runs in the posting thread before Post returns; a failure
  // is reported on the UI thread and does not stop the next subscriber.
  void syncDeliveryRunsBeforePostReturns()
  {
    int first = 0, second = 0;
    TSubscriptions subs;
    subs << Bus().Subscribe<IBusyEvent>(TDeliveryMode::Sync, Handler<IBusyEvent>([&](const auto &) {
                                          ++first;
                                          throw std::runtime_error("sync failure");
                                        }));
    subs << Bus().Subscribe<IBusyEvent>(TDeliveryMode::Sync, Handler<IBusyEvent>([&](const auto &) { ++second; }));
    Bus().Post<IBusyEvent>(std::make_shared<TBusyEvent>(nullptr, true));
    QCOMPARE(first, 1);
    QCOMPARE(second, 1);
    TUiQueue::Drain();
    QCOMPARE(fReports, QStringList{u"sync failure"_s});
  }

  // A screen that is destroyed without unsubscribing gets no call.
  void destroyedReceiverIsSkipped()
  {
    auto screen = std::make_unique<TReceiver>();
    TSubscriptions subs;
    subs << Bus().Subscribe<ICodeEvent>(TDeliveryMode::MainAsync, screen.get(), &TReceiver::CodeEvent);
    Bus().Post<ICodeEvent>(std::make_shared<TCodeEvent>(nullptr, u"A"_s));
    screen.reset();
    TUiQueue::Drain();  // must not call into the deleted object (ASan build)
  }

  // Subscribing, cancelling and unsubscribing on the UI thread while other
  // threads post: once WaitFor and Unsubscribe have returned, a subscription
  // gets nothing more.
  void subscribeAndUnsubscribeRaceWithPosters()
  {
    std::atomic<bool> stop = false;
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t) {
      posters.emplace_back([&stop] {
        // Posting is throttled by what the UI thread has yet to run: unthrottled,
        // four posters on a two-core machine outrun processEvents(), which then
        // never returns.
        while (!stop) {
          if (TUiQueue::Pending() < 1000)
            Bus().Post<IBusyEvent>(std::make_shared<TBusyEvent>(nullptr, true));
          else
            std::this_thread::yield();
        }
      });
    }

    struct TRound
    {
      std::shared_ptr<int> calls = std::make_shared<int>(0);
      int atCancel = 0;
    };
    std::vector<TRound> rounds(200);
    for (auto &round : rounds) {
      auto calls = round.calls;
      auto sub =
        Bus().Subscribe<IBusyEvent>(TDeliveryMode::MainAsync, Handler<IBusyEvent>([calls](const auto &) { ++*calls; }));
      QCoreApplication::processEvents();
      sub->WaitFor();
      Bus().Unsubscribe(sub);
      round.atCancel = *round.calls;
    }

    // Sync subscriptions run on the posting threads: WaitFor on this thread
    // must wait for a delivery in progress there.
    std::atomic<int> syncCalls = 0;
    std::atomic<bool> closed = false;
    std::atomic<int> callsAfterClose = 0;
    for (int i = 0; i < 50; ++i) {
      closed = false;
      auto sub = Bus().Subscribe<IBusyEvent>(TDeliveryMode::Sync, Handler<IBusyEvent>([&](const auto &) {
                                               ++syncCalls;
                                               QThread::usleep(50);
                                               if (closed)
                                                 ++callsAfterClose;
                                             }));
      QThread::usleep(500);
      sub->WaitFor();
      closed = true;
      QThread::usleep(200);
      Bus().Unsubscribe(sub);
    }

    stop = true;
    for (auto &poster : posters)
      poster.join();
    TUiQueue::Drain();
    for (const auto &round : rounds)
      QCOMPARE(*round.calls, round.atCancel);
    QCOMPARE(callsAfterClose.load(), 0);
    QVERIFY(syncCalls > 0);
    QCOMPARE(Bus().SubscriberCount<IBusyEvent>(), 0);
  }

  // A screen that keeps the order's event keeps the order and its lines; a
  // line event only points at one of those lines, and what a handler books
  // on the line is seen through the order.
  void orderEventKeepsTheOrderAndLineEventsBorrowItsLines()
  {
    auto order = std::make_unique<TWebPurchaseOrder>();
    order->PurchOrdNo = 7001;
    order->Lines.resize(2);
    order->Lines[1].PLUCode = 42;
    TEventPtr<IPurchaseOrderEvent> kept;
    TSubscriptions subs;
    subs << Bus().Subscribe<IPurchaseOrderEvent>(TDeliveryMode::MainAsync,
                                                 Handler<IPurchaseOrderEvent>([&](const auto &e) { kept = e; }));
    subs << Bus().Subscribe<IPurchaseOrderLineEvent>(
      TDeliveryMode::MainAsync, Handler<IPurchaseOrderLineEvent>([&](const TEventPtr<IPurchaseOrderLineEvent> &e) {
        e->Value().Delivery = TCurrency::FromInt(3);
      }));

    Bus().Post<IPurchaseOrderEvent>(std::make_shared<TPurchaseOrderEvent>(nullptr, std::move(order)));
    TUiQueue::Drain();
    QVERIFY(kept);
    Bus().Post<IPurchaseOrderLineEvent>(std::make_shared<TPurchaseOrderLineEvent>(nullptr, &kept->Value().Lines[1]));
    TUiQueue::Drain();  // the line event is gone now; the line must not be
    QCOMPARE(kept->Value().PurchOrdNo, 7001);
    QCOMPARE(kept->Value().Lines[1].PLUCode, 42);
    QCOMPARE(kept->Value().Lines[1].Delivery, TCurrency::FromInt(3));

    const auto label = std::make_shared<TLabelPrintEvent>(this, 3, TCurrency::FromScaled(19900));
    QCOMPARE(label->Sender(), this);
    QCOMPARE(label->Quantity(), 3);
    QCOMPARE(label->Price(), TCurrency::FromScaled(19900));
  }

  void nullEventsAndHandlersAreRefused()
  {
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Bus().Post<ICodeEvent>(nullptr));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             Bus().Subscribe<ICodeEvent>(TDeliveryMode::MainAsync, Handler<ICodeEvent>({})));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, TTrackedEvent(nullptr, nullptr));
    Bus().Unsubscribe(nullptr);
  }

private:
  QStringList fReports;
  TErrorReport::TReport fPreviousReport;
};

QTEST_GUILESS_MAIN(TEventBusTest)
#include "tst_eventbus.moc"
