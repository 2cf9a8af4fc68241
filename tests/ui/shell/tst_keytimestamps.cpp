// Scans told from typing by the time stamps of real key events: keys sent
// through XTest to a private Xvfb, timed by the X server, received by a Qt
// widget on the xcb platform, fed to TKeyBurst as a caller would.
#include "guitestmain.h"
#include "xserver.h"

#include "scan/keyburst.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTest>
#include <QThread>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// Feeds every key press (modifiers alone left out) to a TKeyBurst until
// Return, and keeps what it said.
class TBurstRecorder : public QWidget
{
public:
  TKeyBurst Burst;
  int Keys = 0;
  int Runs = 0;  // keys that began a run
  bool Scanned = false;
  bool Ended = false;
  qint64 FirstReadMs = -1;  // when the first key was read, from Restart()
  QElapsedTimer Clock;

  void Restart()
  {
    Burst.Reset();
    Keys = Runs = 0;
    Scanned = Ended = false;
    FirstReadMs = -1;
    Clock.start();
  }

protected:
  void keyPressEvent(QKeyEvent *event) override
  {
    if (TKeyBurst::IsModifierKey(event->key()))
      return;
    if (FirstReadMs < 0)
      FirstReadMs = Clock.elapsed();
    const bool end = event->key() == Qt::Key_Return;
    const TKeyBurst::TStep step = Burst.Press(event->timestamp(), event->isAutoRepeat(),
                                              end ? TKeyBurst::TKey::Terminator : TKeyBurst::TKey::Character);
    ++Keys;
    Runs += step.NewRun ? 1 : 0;
    Scanned = Scanned || step.Kind == TKeyBurst::TKind::Scanned;
    Ended = Ended || end;
  }
};

}  // namespace

class TKeyTimestampsTest : public QObject
{
  Q_OBJECT

private:
  TBurstRecorder fRecorder;

private slots:
  void initTestCase()
  {
    if (!TXServer::IsRunning())
      return;
    QVERIFY(TXServer::SetLayout(u"us"_s));
    fRecorder.resize(200, 100);
    fRecorder.show();
    fRecorder.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&fRecorder));
  }

  void burst_data()
  {
    QTest::addColumn<int>("gap");
    QTest::addColumn<int>("busyMs");  // the UI thread blocked while the keys come
    QTest::addColumn<bool>("scanned");
    QTest::newRow("scanner, 5 ms") << 5 << 0 << true;
    QTest::newRow("scanner, 40 ms") << 40 << 0 << true;
    QTest::newRow("a person, 130 ms") << 130 << 0 << false;
    QTest::newRow("scanner, 5 ms, UI busy for 200 ms") << 5 << 200 << true;
    QTest::newRow("scanner, 40 ms, UI busy for 200 ms") << 40 << 200 << true;
  }

  void burst()
  {
    if (!TXServer::IsRunning())
      QSKIP(qPrintable(TXServer::Why()));
    QFETCH(int, gap);
    QFETCH(int, busyMs);
    QFETCH(bool, scanned);
    const QString code = u"4006381333931"_s;
    fRecorder.Restart();
    QVERIFY(TXServer::TypeUs(code + u'\r', gap));
    TXServer::Flush();
    if (busyMs > 0)
      QThread::msleep(busyMs);  // the keys come in meanwhile, unread
    QTRY_VERIFY_WITH_TIMEOUT(fRecorder.Ended, 20000);
    if (busyMs > 0)
      QVERIFY2(fRecorder.FirstReadMs >= busyMs, qPrintable(QString::number(fRecorder.FirstReadMs)));
    QCOMPARE(fRecorder.Keys, code.size() + 1);
    QCOMPARE(fRecorder.Scanned, scanned);
    // A scan is one run; typed keys are a run each.
    QCOMPARE(fRecorder.Runs, scanned ? 1 : code.size() + 1);
  }

  // Keys made by the program (QTest) carry no time stamp: typed.
  void qtestKeysAreTyped()
  {
    fRecorder.Restart();
    QTest::keyClicks(&fRecorder, u"4006381333931"_s);
    QTest::keyClick(&fRecorder, Qt::Key_Return);
    QVERIFY(fRecorder.Ended);
    QVERIFY(!fRecorder.Scanned);
    QCOMPARE(fRecorder.Runs, 14);
  }
};

TARNSCAN_GUI_TEST_MAIN_PREPARED(TKeyTimestampsTest, "en_US", TXServer::Start())
#include "tst_keytimestamps.moc"
