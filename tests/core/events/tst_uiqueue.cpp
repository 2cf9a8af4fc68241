#include "events/uiqueue.h"
#include "base/errorreport.h"

#include <QCoreApplication>
#include <QThread>
#include <QtTest>

#include <stdexcept>
#include <vector>

class TUiQueueTest : public QObject
{
  Q_OBJECT

private slots:
  void runsAfterThePosterReturnsInOrder()
  {
    std::vector<int> seen;
    TUiQueue::Post([&] {
      seen.push_back(1);
      TUiQueue::Post([&] { seen.push_back(3); });
      seen.push_back(2);
    });
    QVERIFY(seen.empty());
    QTRY_COMPARE(seen.size(), size_t(3));
    QCOMPARE(seen, (std::vector<int>{1, 2, 3}));
  }

  void keepsOrderAcrossThreads()
  {
    std::vector<int> seen;
    QThread *worker = QThread::create([&] {
      for (int i = 0; i < 500; ++i)
        TUiQueue::Post([&seen, i] { seen.push_back(i); });
    });
    worker->start();
    worker->wait();
    delete worker;
    QTRY_COMPARE(seen.size(), size_t(500));
    for (int i = 0; i < 500; ++i)
      QCOMPARE(seen[size_t(i)], i);
  }

  void exceptionGoesToTheErrorReportAndTheQueueGoesOn()
  {
    QStringList reports;
    auto previous = TErrorReport::Set([&](const QString &m) { reports << m; });
    bool after = false;
    TUiQueue::Post([] { throw std::runtime_error("boom"); });
    TUiQueue::Post([&] { after = true; });
    QTRY_VERIFY(after);
    QCOMPARE(reports, QStringList{QStringLiteral("boom")});
    TErrorReport::Set(previous);
  }

  void drainRunsEverythingNowAndLateWakeUpsAreHarmless()
  {
    int runs = 0;
    TUiQueue::Post([&] { ++runs; });
    TUiQueue::Post([&] { ++runs; });
    QCOMPARE(TUiQueue::Pending(), 2);
    TUiQueue::Drain();
    QCOMPARE(runs, 2);
    QCoreApplication::processEvents();
    QCOMPARE(runs, 2);
  }
};

QTEST_GUILESS_MAIN(TUiQueueTest)
#include "tst_uiqueue.moc"
