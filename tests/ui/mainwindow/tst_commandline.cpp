// The app's command line: --help and --version answer without opening the
// window, a wrong command line is refused with exit status 2.
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

using namespace Qt::StringLiterals;

class TCommandLineTest : public QObject
{
  Q_OBJECT

  static QString Program()
  {
    const QString dir = QProcessEnvironment::systemEnvironment().value(u"TARNSCAN_BIN_DIR"_s);
    return (dir.isEmpty() ? u"."_s : dir) + u"/tarnscan"_s;
  }

private slots:
  void initTestCase() { QVERIFY2(QFile::exists(Program()), qPrintable(Program())); }

  void answers_data()
  {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("withDisplay");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");
    // No display at all: the answer must not need the window.
    QTest::newRow("version") << QStringList{u"--version"_s} << false << 0 << u"tarnscan " TARNSCAN_TEST_VERSION "\n"_s;
    QTest::newRow("-v") << QStringList{u"-v"_s} << false << 0 << u"tarnscan " TARNSCAN_TEST_VERSION "\n"_s;
    QTest::newRow("help") << QStringList{u"--help"_s} << false << 0 << u"Exit status:"_s;
    QTest::newRow("help after a Qt option")
      << QStringList{u"-style"_s, u"Fusion"_s, u"-h"_s} << false << 0 << u"--version"_s;
    // These get as far as the application object: offscreen.
    QTest::newRow("unknown option") << QStringList{u"--frobnicate"_s} << true << 2 << u"frobnicate"_s;
    QTest::newRow("stray argument") << QStringList{u"shop.db"_s} << true << 2 << u"'shop.db'"_s;
    // Qt's own options are Qt's: only the stray argument is named.
    QTest::newRow("stray argument after a Qt option")
      << QStringList{u"-style"_s, u"Fusion"_s, u"shop.db"_s} << true << 2 << u"unexpected argument 'shop.db'"_s;
  }
  void answers()
  {
    QFETCH(QStringList, args);
    QFETCH(bool, withDisplay);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"DISPLAY"_s);
    env.remove(u"WAYLAND_DISPLAY"_s);
    if (withDisplay)
      env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    else
      env.remove(u"QT_QPA_PLATFORM"_s);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(Program(), args);
    // A window that opened would keep the program running.
    if (!p.waitForFinished(30000)) {
      p.kill();
      p.waitForFinished();
      QFAIL("the program did not stop: it opened its window");
    }
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), exitCode);
    // Answers on standard output, complaints on standard error.
    const QString text = QString::fromLocal8Bit(exitCode == 0 ? p.readAllStandardOutput() : p.readAllStandardError());
    QVERIFY2(text.contains(output), qPrintable(text));
  }
};

QTEST_GUILESS_MAIN(TCommandLineTest)
#include "tst_commandline.moc"
