// A scanner on a serial port, through a real pseudo-terminal pair made by
// socat: whole scans with any line end, GS intact, hostile streams bounded,
// a missing or vanished port tried again quietly.
#include "guitestmain.h"
#include "ptypair.h"

#include "shell/serialscanner.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

QStringList Texts(const QSignalSpy &spy)
{
  QStringList texts;
  for (const QList<QVariant> &arguments : spy)
    texts << arguments.at(0).value<TEntry>().Text;
  return texts;
}

}  // namespace

class TSerialScannerTest : public QObject
{
  Q_OBJECT

private:
  QTemporaryDir fFolder;

private slots:
  void init()
  {
    if (!TPtyPair::IsAvailable())
      QSKIP("socat is not installed (scripts/setup.sh installs the package socat)");
  }

  void readsWholeScans()
  {
    QVERIFY(QDir().mkpath(fFolder.filePath(u"whole"_s)));
    TPtyPair pty(fFolder.filePath(u"whole"_s));
    QVERIFY(pty.Start());
    TSerialScanner scanner;
    QSignalSpy scanned(&scanner, &TSerialScanner::Scanned);
    scanner.SetPort(pty.ScannerEnd());
    QCOMPARE(scanner.State(), TSerialScanner::TState::Open);
    QCOMPARE(scanner.StateText(), u"Serial scanner open: "_s + pty.ScannerEnd());

    // CR LF, LF, CR; a CR LF split between two writes; a scan in pieces;
    // empty lines; GS and a non-ASCII character (UTF-8) kept.
    QVERIFY(pty.Send("]C10105012345678900\x1d"
                     "10AB-YZ\r\n"));
    QVERIFY(pty.Send("4006381333931\n\n5012345678900\r"));
    QVERIFY(pty.Send("\nABC-"));
    QTRY_COMPARE(scanned.size(), 3);
    QVERIFY(pty.Send("123\r\r\n\xC3\x9F"
                     "9\n"));
    QTRY_COMPARE(scanned.size(), 5);
    QCOMPARE(Texts(scanned),
             (QStringList{u"]C10105012345678900\x1d"
                          "10AB-YZ"_s,
                          u"4006381333931"_s, u"5012345678900"_s, u"ABC-123"_s, u"ß9"_s}));
    const TEntry first = scanned.first().at(0).value<TEntry>();
    QCOMPARE(first.Kind, TEntryKind::Scanned);
    QCOMPARE(first.End, TEntryEnd::Enter);
    QVERIFY(first.Keys.isEmpty());
  }

  // A port that streams without line ends: the scan in the making never
  // holds more than the bound; the over-long one is dropped whole (told
  // once), and the next scan arrives intact.
  void boundsAHostileStream()
  {
    QVERIFY(QDir().mkpath(fFolder.filePath(u"hostile"_s)));
    TPtyPair pty(fFolder.filePath(u"hostile"_s));
    QVERIFY(pty.Start());
    TSerialScanner scanner;
    QSignalSpy scanned(&scanner, &TSerialScanner::Scanned);
    QSignalSpy tooLong(&scanner, &TSerialScanner::ScanTooLong);
    scanner.SetPort(pty.ScannerEnd());
    QCOMPARE(scanner.State(), TSerialScanner::TState::Open);

    // 1 MiB without a line end, then a scan. Written from a thread of its
    // own: the pseudo-terminal takes only a few KiB before the scanner, on
    // this thread, has read them.
    std::atomic<bool> sent{false};
    std::atomic<bool> ok{true};
    std::thread writer([&] {
      const QByteArray garbage(64 * 1024, 'x');
      for (int i = 0; i < 16 && ok; ++i)
        ok = pty.Send(garbage);
      ok = ok && pty.Send("\n4006381333931\n");
      sent = true;
    });
    qsizetype most = 0;
    const bool done = QTest::qWaitFor(
      [&] {
        most = qMax(most, scanner.BufferedBytes());
        return sent && scanned.size() == 1;
      },
      120000);
    writer.join();
    QVERIFY(ok);
    QVERIFY(done);
    QCOMPARE(Texts(scanned), QStringList{u"4006381333931"_s});
    QCOMPARE(tooLong.size(), 1);
    QVERIFY2(most <= TSerialScanner::kMaxScanBytes, qPrintable(QString::number(most)));
    QCOMPARE(scanner.BufferedBytes(), 0);

    // Exactly the bound still is a scan.
    QVERIFY(pty.Send(QByteArray(TSerialScanner::kMaxScanBytes, '7') + "\r\n"));
    QTRY_COMPARE(scanned.size(), 2);
    QCOMPARE(scanned.last().at(0).value<TEntry>().Text.size(), TSerialScanner::kMaxScanBytes);
    QCOMPARE(tooLong.size(), 1);
  }

  // Plugged in later, unplugged, plugged in again: the port is tried again
  // every RetryMs, and each change is told once.
  void missingAndVanishedPortsAreTriedAgain()
  {
    const QString folder = fFolder.filePath(u"replug"_s);
    QVERIFY(QDir().mkpath(folder));
    TPtyPair pty(folder);
    TSerialScanner scanner;
    scanner.SetRetryMs(200);
    QSignalSpy changed(&scanner, &TSerialScanner::StateChanged);
    QSignalSpy scanned(&scanner, &TSerialScanner::Scanned);
    scanner.SetPort(pty.ScannerEnd());
    QCOMPARE(scanner.State(), TSerialScanner::TState::Missing);
    QCOMPARE(scanner.StateText(),
             u"Serial scanner not found: "_s + pty.ScannerEnd() + u" (tried again every few seconds)"_s);
    QTRY_VERIFY(scanner.Attempts() >= 4);  // a few retries: no news
    QCOMPARE(changed.size(), 1);

    QVERIFY(pty.Start());
    QTRY_COMPARE(scanner.State(), TSerialScanner::TState::Open);
    QVERIFY(pty.Send("A1\n"));
    QTRY_COMPARE(Texts(scanned), QStringList{u"A1"_s});

    pty.Stop();
    QTRY_COMPARE(scanner.State(), TSerialScanner::TState::Missing);
    const int attempts = scanner.Attempts();
    QTRY_VERIFY(scanner.Attempts() >= attempts + 3);
    QCOMPARE(changed.size(), 3);  // missing, open, missing

    QVERIFY(pty.Start());
    QTRY_COMPARE(scanner.State(), TSerialScanner::TState::Open);
    QVERIFY(pty.Send("B2\r"));
    QTRY_COMPARE(Texts(scanned), (QStringList{u"A1"_s, u"B2"_s}));

    scanner.SetPort(QString());
    QCOMPARE(scanner.State(), TSerialScanner::TState::NotSet);
    QCOMPARE(scanner.StateText(), u"No serial scanner"_s);
  }

  // Only serial devices are opened; a name that is no device path is not
  // even looked at.
  void refusesWhatIsNoSerialPort_data()
  {
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("error");
    QTest::newRow("a plain file") << fFolder.filePath(u"file"_s) << u"not a serial port"_s;
    QTest::newRow("/dev/null") << u"/dev/null"_s << u"not a serial port"_s;
    QTest::newRow("the program's terminal") << u"/dev/tty"_s << u"not a serial port"_s;
    QTest::newRow("relative") << u"ttyS0"_s << u"not a device path such as /dev/ttyACM0"_s;
  }

  void refusesWhatIsNoSerialPort()
  {
    QFETCH(QString, port);
    QFETCH(QString, error);
    QFile file(fFolder.filePath(u"file"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    TSerialScanner scanner;
    scanner.SetPort(port);
    QCOMPARE(scanner.State(), TSerialScanner::TState::Error);
    QCOMPARE(scanner.ErrorText(), error);
  }
};

TARNSCAN_GUI_TEST_MAIN(TSerialScannerTest)
#include "tst_serialscanner.moc"
