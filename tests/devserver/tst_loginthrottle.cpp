// The password-guessing brake: which refusals are held back, and for how long.

#include "loginthrottle.h"

#include <QtTest>

#include <vector>

using namespace std::chrono_literals;

class TLoginThrottleTest : public QObject
{
  Q_OBJECT

private slots:
  // A few wrong guesses are free; then every refusal waits longer, up to the
  // bound, and the burst is announced once.
  void delaysGrowToTheBound()
  {
    TLoginThrottle throttle;
    const auto t0 = TLoginThrottle::TClock::now();
    std::vector<long long> delays;
    int bursts = 0;
    for (int i = 0; i < 9; ++i) {
      const TLoginThrottle::TVerdict verdict = throttle.Failed("10.0.0.1", t0 + i * 1s);
      QCOMPARE(verdict.Failures, i + 1);
      delays.push_back(verdict.Delay.count());
      bursts += verdict.BurstStarts;
    }
    QCOMPARE(delays, (std::vector<long long>{0, 0, 0, 500, 1000, 2000, 4000, 5000, 5000}));
    QCOMPARE(bursts, 1);
  }

  void burstEnds_data()
  {
    QTest::addColumn<bool>("rightCredentials");
    QTest::addColumn<int>("quietSeconds");
    QTest::addColumn<long long>("nextDelay");
    QTest::newRow("right credentials") << true << 1 << 0LL;
    QTest::newRow("a quiet minute") << false << 60 << 0LL;
    QTest::newRow("a short pause") << false << 59 << 2000LL;
  }
  void burstEnds()
  {
    QFETCH(bool, rightCredentials);
    QFETCH(int, quietSeconds);
    QFETCH(long long, nextDelay);
    TLoginThrottle throttle;
    const auto t0 = TLoginThrottle::TClock::now();
    for (int i = 0; i < 5; ++i)
      throttle.Failed("10.0.0.1", t0);
    if (rightCredentials)
      throttle.Succeeded("10.0.0.1");
    const TLoginThrottle::TVerdict next = throttle.Failed("10.0.0.1", t0 + std::chrono::seconds(quietSeconds));
    QCOMPARE(next.Delay.count(), nextDelay);
  }

  // Each address has its own count, and remembering addresses is bounded.
  void addressesAreSeparateAndBounded()
  {
    TLoginThrottle throttle;
    const auto t0 = TLoginThrottle::TClock::now();
    for (int i = 0; i < 4; ++i)
      throttle.Failed("10.0.0.1", t0);
    QCOMPARE(throttle.Failed("10.0.0.2", t0).Delay.count(), 0);
    for (std::size_t i = 0; i < TLoginThrottle::kMaxAddresses + 10; ++i)
      throttle.Failed("192.0.2." + std::to_string(i), t0 + 1s);
    // 10.0.0.1 was quiet the longest and made room: it starts again.
    QCOMPARE(throttle.Failed("10.0.0.1", t0 + 2s).Failures, 1);
  }
};

QTEST_GUILESS_MAIN(TLoginThrottleTest)
#include "tst_loginthrottle.moc"
