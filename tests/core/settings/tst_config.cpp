// Settings object, settings file, password in the Secret Service, entry rules.
//
// The password tests need a reachable Secret Service (scripts/test.sh runs the
// tests inside a private D-Bus session with an unlocked gnome-keyring). They
// are skipped when no session bus is configured at all. tst_config_nokeyring
// covers the case of a bus without a Secret Service.

#include "configtest.h"
#include "events/uiqueue.h"
#include "base/errorreport.h"
#include "settings/config.h"
#include "settings/econfigfileerror.h"
#include "settings/elocationmaskerror.h"
#include "settings/passwordstore.h"
#include "values/econverterror.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <sys/resource.h>

#include <atomic>
#include <csignal>
#include <future>
#include <latch>
#include <limits>
#include <thread>
#include <vector>

using ConfigTest::kBom;
using ConfigTest::ReadAll;
using ConfigTest::RunOnPool;
using ConfigTest::WriteAll;

namespace {

// The seven keys of the server and the shop, then the scanner's three.
const QByteArray kDefaultsJson =
  R"({"ServerAddress":"","ServerUsername":"","ServerPassword":"","BranchCode":"","UserCode":"","LocationMask":"","MaxQuantity":0,)"
  R"("ScannerSuffix":"Enter","ScannerKeyboard":"","ScannerPort":""})";

}  // namespace

// QSKIP returns from the test function, so this has to be a macro.
#define REQUIRE_SECRET_SERVICE()                                                                                       \
  do {                                                                                                                 \
    if (!fHaveBus)                                                                                                     \
      QSKIP("No D-Bus session (run through scripts/test.sh for the Secret Service tests)");                            \
  } while (false)

class TConfigTest : public QObject
{
  Q_OBJECT

private:
  ConfigTest::TFolder fFolder;
  int fNext = 0;  // numbers the keys
  bool fHaveBus = false;

  QString NewPath() { return fFolder.NewPath(); }
  QString NewKey() { return QStringLiteral("tst_config-%1-%2").arg(QCoreApplication::applicationPid()).arg(++fNext); }
  QString SingletonPath() const { return fFolder.ConfigHomeFile(); }

private slots:
  void initTestCase()
  {
    // The production path, isolated: $XDG_CONFIG_HOME/Tarnscan.config.
    fFolder.UseAsConfigHome();
    QCOMPARE(TConfig::DefaultPath(), SingletonPath());
    fHaveBus = !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
  }

  void cleanup()
  {
    TConfig::ResetInstance();
    QFile::remove(SingletonPath());
  }

  // --- The file ---------------------------------------------------------------

  void savedFileHasExactTextKeyOrderAndBom_data()
  {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<int>("maxQuantity");
    QTest::addColumn<bool>("scanner");  // no suffix, US keyboard, a port
    QTest::addColumn<QByteArray>("json");

    QTest::newRow("defaults") << QString() << QString() << QString() << 0 << false << kDefaultsJson;
    QTest::newRow("values")
      << QStringLiteral("srv:8443/api") << QStringLiteral("ANNA") << QStringLiteral("^[A-Z]\\d{2}$") << -7 << true
      << QByteArray(
           R"({"ServerAddress":"srv:8443/api","ServerUsername":"","ServerPassword":"",)"
           R"("BranchCode":"","UserCode":"ANNA","LocationMask":"^[A-Z]\\d{2}$","MaxQuantity":-7,)"
           R"("ScannerSuffix":"None","ScannerKeyboard":"US","ScannerPort":"/dev/serial/by-id/usb-X_1900-if00"})");
  }

  void savedFileHasExactTextKeyOrderAndBom()
  {
    QFETCH(QString, address);
    QFETCH(QString, user);
    QFETCH(QString, mask);
    QFETCH(int, maxQuantity);
    QFETCH(bool, scanner);
    QFETCH(QByteArray, json);

    const QString path = NewPath();
    TConfig config(path, NewKey());
    config.SetServerAddress(address);
    config.SetUserCode(user);
    config.SetLocationMask(mask);
    config.SetMaxQuantity(maxQuantity);
    if (scanner) {
      config.SetScannerSuffix(TScannerSuffix::None);
      config.SetScannerKeyboard(TScannerKeyboard::Us);
      config.SetScannerPort(QStringLiteral("/dev/serial/by-id/usb-X_1900-if00"));
    }
    config.Save();
    QCOMPARE(ReadAll(path), kBom + json);
  }

  void readsWithAndWithoutBom_data()
  {
    QTest::addColumn<QByteArray>("prefix");
    QTest::newRow("with BOM") << kBom;
    QTest::newRow("without BOM") << QByteArray();
  }

  void readsWithAndWithoutBom()
  {
    QFETCH(QByteArray, prefix);
    const QString path = NewPath();
    WriteAll(path,
             prefix +
               R"({"ServerAddress":"a","ServerUsername":"bob","ServerPassword":"pw",)"
               R"("BranchCode":"B1","UserCode":"U1","LocationMask":"^L","MaxQuantity":12,)"
               R"("ScannerSuffix":"None","ScannerKeyboard":"US","ScannerPort":"/dev/ttyACM0"})");
    TConfig config(path, NewKey());
    config.Load();
    QCOMPARE(config.ServerAddress(), QStringLiteral("a"));
    QCOMPARE(config.ServerUsername(), QStringLiteral("bob"));
    QCOMPARE(config.ServerPassword(), QStringLiteral("pw"));
    QCOMPARE(config.BranchCode(), QStringLiteral("B1"));
    QCOMPARE(config.UserCode(), QStringLiteral("U1"));
    QCOMPARE(config.LocationMask(), QStringLiteral("^L"));
    QCOMPARE(config.MaxQuantity(), 12);
    QCOMPARE(config.ScannerSuffix(), TScannerSuffix::None);
    QCOMPARE(config.ScannerKeyboard(), TScannerKeyboard::Us);
    QCOMPARE(config.ScannerPort(), QStringLiteral("/dev/ttyACM0"));
  }

  void missingKeysKeepDefaultsAndUnknownKeysAreIgnored_data()
  {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("only UserCode") << QByteArray(R"({"UserCode":"K7"})");
    QTest::newRow("unknown keys around") << QByteArray(
      R"({"Theme":"dark","UserCode":"K7","Extra":{"a":[1,2,null]},"Port":8080})");
    QTest::newRow("white space") << QByteArray("{\n  \"UserCode\" : \"K7\"\n}\n");
  }

  void missingKeysKeepDefaultsAndUnknownKeysAreIgnored()
  {
    QFETCH(QByteArray, content);
    const QString path = NewPath();
    WriteAll(path, content);
    TConfig config(path, NewKey());
    config.Load();
    QCOMPARE(config.UserCode(), QStringLiteral("K7"));
    QCOMPARE(config.ServerAddress(), QString());
    QCOMPARE(config.ServerUsername(), QString());
    QCOMPARE(config.BranchCode(), QString());
    QCOMPARE(config.LocationMask(), QString());
    QCOMPARE(config.MaxQuantity(), 0);
    QCOMPARE(config.ScannerSuffix(), TScannerSuffix::Enter);
    QCOMPARE(config.ScannerKeyboard(), TScannerKeyboard::Terminal);
    QCOMPARE(config.ScannerPort(), QString());
  }

  void noFileGivesDefaultsAndCreatesNothing()
  {
    const QString path = NewPath();
    TConfig config(path, NewKey());
    config.Load();
    QCOMPARE(config.ServerAddress(), QString());
    QCOMPARE(config.ServerPassword(), QString());
    QCOMPARE(config.MaxQuantity(), 0);
    QVERIFY(config.IsValidQty(TCurrency::FromInt(1000000)));
    QVERIFY(config.IsValidLocation(QStringLiteral("whatever 1")));
    QVERIFY(!QFileInfo::exists(path));
  }

  void badFileThrowsAndKeepsWhatWasRead_data()
  {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("address");  // read before the fault
    QTest::newRow("not JSON") << QByteArray("{\"ServerAddress\":") << QString();
    QTest::newRow("not an object") << QByteArray("[1,2]") << QString();
    QTest::newRow("invalid UTF-8") << QByteArray("{\"ServerAddress\":\"") + QByteArray::fromHex("c328") +
        QByteArray("\"}") << QString();
    QTest::newRow("number as text") << QByteArray(R"({"ServerAddress":"kept","MaxQuantity":"12"})")
                                    << QStringLiteral("kept");
    QTest::newRow("quantity too large") << QByteArray(R"({"ServerAddress":"kept","MaxQuantity":2147483648})")
                                        << QStringLiteral("kept");
    QTest::newRow("quantity with fraction")
      << QByteArray(R"({"ServerAddress":"kept","MaxQuantity":1.5})") << QStringLiteral("kept");
    QTest::newRow("text as number") << QByteArray(R"({"ServerAddress":"kept","UserCode":7})") << QStringLiteral("kept");
    QTest::newRow("unknown suffix") << QByteArray(R"({"ServerAddress":"kept","ScannerSuffix":"Tab"})")
                                    << QStringLiteral("kept");
    QTest::newRow("suffix not a text") << QByteArray(R"({"ServerAddress":"kept","ScannerSuffix":0})")
                                       << QStringLiteral("kept");
    QTest::newRow("keyboard in small letters")
      << QByteArray(R"({"ServerAddress":"kept","ScannerKeyboard":"us"})") << QStringLiteral("kept");
    QTest::newRow("unknown keyboard") << QByteArray(R"({"ServerAddress":"kept","ScannerKeyboard":"DE"})")
                                      << QStringLiteral("kept");
    QTest::newRow("relative port") << QByteArray(R"({"ServerAddress":"kept","ScannerPort":"ttyACM0"})")
                                   << QStringLiteral("kept");
    QTest::newRow("port with ..") << QByteArray(R"({"ServerAddress":"kept","ScannerPort":"/dev/../etc/passwd"})")
                                  << QStringLiteral("kept");
    QTest::newRow("port with a blank") << QByteArray(R"({"ServerAddress":"kept","ScannerPort":"/dev/tty ACM0"})")
                                       << QStringLiteral("kept");
    QTest::newRow("port not a text") << QByteArray(R"({"ServerAddress":"kept","ScannerPort":null})")
                                     << QStringLiteral("kept");
  }

  void badFileThrowsAndKeepsWhatWasRead()
  {
    QFETCH(QByteArray, content);
    QFETCH(QString, address);
    const QString path = NewPath();
    WriteAll(path, content);
    TConfig config(path, NewKey());
    try {
      config.Load();
      QFAIL("Load accepted a bad file");
    } catch (const EConfigFileError &e) {
      QVERIFY2(QString::fromUtf8(e.what()).contains(path), e.what());
    }
    QCOMPARE(config.ServerAddress(), address);
    QCOMPARE(config.MaxQuantity(), 0);
    QCOMPARE(config.ScannerSuffix(), TScannerSuffix::Enter);
    QCOMPARE(config.ScannerKeyboard(), TScannerKeyboard::Terminal);
    QCOMPARE(config.ScannerPort(), QString());
  }

  // The port is a setting the program opens: only plain device paths.
  void scannerPort_data()
  {
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("valid");
    QTest::newRow("none") << QString() << true;
    QTest::newRow("ttyACM0") << QStringLiteral("/dev/ttyACM0") << true;
    QTest::newRow("by-id link") << QStringLiteral("/dev/serial/by-id/usb-Hand_Held_1900g_14A0-if00:1@x#2+y=z") << true;
    QTest::newRow("a link elsewhere") << QStringLiteral("/run/tarnscan/scanner") << true;
    QTest::newRow("relative") << QStringLiteral("ttyACM0") << false;
    QTest::newRow("folder") << QStringLiteral("/dev/") << false;
    QTest::newRow("double slash") << QStringLiteral("/dev//ttyS0") << false;
    QTest::newRow("dot") << QStringLiteral("/dev/./ttyS0") << false;
    QTest::newRow("dot dot") << QStringLiteral("/dev/../ttyS0") << false;
    QTest::newRow("blank") << QStringLiteral("/dev/ttyS0 ") << false;
    QTest::newRow("control character") << QStringLiteral("/dev/tty\nS0") << false;
    QTest::newRow("shell") << QStringLiteral("/dev/$(reboot)") << false;
    QTest::newRow("not ASCII") << QStringLiteral("/dev/ttyÄ") << false;
    QTest::newRow("255 characters") << u'/' + QString(254, u'x') << true;
    QTest::newRow("256 characters") << u'/' + QString(255, u'x') << false;
  }

  void scannerPort()
  {
    QFETCH(QString, port);
    QFETCH(bool, valid);
    QCOMPARE(TConfig::IsValidScannerPort(port), valid);
    TConfig config(NewPath(), NewKey());
    config.SetScannerPort(QStringLiteral("/dev/ttyS1"));
    if (valid) {
      config.SetScannerPort(port);
      QCOMPARE(config.ScannerPort(), port);
    } else {
      QVERIFY_THROWS_EXCEPTION(EConvertError, config.SetScannerPort(port));
      QCOMPARE(config.ScannerPort(), QStringLiteral("/dev/ttyS1"));
    }
  }

  void unreadableFileThrows()
  {
    // A folder where the file should be: exists, cannot be read as a file
    // (permission bits would not stop a test run as root).
    const QString path = NewPath();
    QVERIFY(QDir().mkpath(path));
    TConfig config(path, NewKey());
    QVERIFY_THROWS_EXCEPTION(EConfigFileError, config.Load());
    // Saving cannot replace a folder either: the error reaches the caller.
    QVERIFY_THROWS_EXCEPTION(EConfigFileError, config.Save());
  }

  void nonAsciiTextRoundTripsAsUtf8()
  {
    const QString address = QStringLiteral("https://lager-süd.example/äpi");
    const QString user = QString::fromUtf8("Zoë Ærøskøbing 東京 \xF0\x9F\x93\xA6");
    const QString mask = QStringLiteral("^[A-ZÄÖÜ]\\d+€?$");
    const QString path = NewPath();
    {
      TConfig config(path, NewKey());
      config.SetServerAddress(address);
      config.SetServerUsername(user);
      config.SetLocationMask(mask);
      config.Save();
    }
    const QByteArray bytes = ReadAll(path);
    QVERIFY2(bytes.contains(user.toUtf8()), bytes.constData());  // raw UTF-8, no \u escapes
    QVERIFY(!bytes.contains("\\u"));
    TConfig again(path, NewKey());
    again.Load();
    QCOMPARE(again.ServerAddress(), address);
    QCOMPARE(again.ServerUsername(), user);
    QCOMPARE(again.LocationMask(), mask);
    QVERIFY(again.IsValidLocation(QStringLiteral("Ö12€")));
  }

  void saveCreatesTheFolder()
  {
    const QString path = fFolder.FilePath(QStringLiteral("fresh/deeper/Tarnscan.config"));
    TConfig config(path, NewKey());
    config.Save();
    QCOMPARE(ReadAll(path), kBom + kDefaultsJson);
  }

  void failedWriteKeepsTheOldFile()
  {
    // Limit the size of files this process may write, so that the new file
    // cannot be completed: the earlier file must survive untouched.
    const QString path = NewPath();
    const QByteArray old = kBom + R"({"ServerAddress":"old","UserCode":"OLD"})";
    WriteAll(path, old);

    TConfig config(path, NewKey());
    config.SetServerAddress(QString(4096, QLatin1Char('x')));
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit small = previous;
    small.rlim_cur = 512;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool threw = false;
    try {
      config.Save();
    } catch (const EConfigFileError &) {
      threw = true;
    }
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    QVERIFY(threw);
    QCOMPARE(ReadAll(path), old);
    const QStringList leftovers = QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files);
    QCOMPARE(leftovers, QStringList{QStringLiteral("Tarnscan.config")});
  }

  // --- The process-wide object -----------------------------------------------

  void failedFirstLoadThrowsOnceAndIsNotRepeated()
  {
    WriteAll(SingletonPath(), R"({"UserCode":"FIRST","MaxQuantity":"oops"})");
    QVERIFY_THROWS_EXCEPTION(EConfigFileError, Config());
    TConfig *first = nullptr;
    try {
      first = &Config();  // no second attempt, no second error
    } catch (...) {
      QFAIL("the second Config() call read the file again");
    }
    QCOMPARE(first->UserCode(), QStringLiteral("FIRST"));  // copied before the fault
    QCOMPARE(first->MaxQuantity(), 0);

    // A repaired file is not read again during this run...
    WriteAll(SingletonPath(), R"({"UserCode":"SECOND"})");
    QCOMPARE(Config().UserCode(), QStringLiteral("FIRST"));
    QCOMPARE(TConfig::InstanceLoads(), 1);

    // ...and the next Save replaces the unreadable file.
    WriteAll(SingletonPath(), "garbage");
    Config().Save();
    QCOMPARE(ReadAll(SingletonPath()),
             kBom +
               QByteArray(R"({"ServerAddress":"","ServerUsername":"","ServerPassword":"","BranchCode":"",)"
                          R"("UserCode":"FIRST","LocationMask":"","MaxQuantity":0,)"
                          R"("ScannerSuffix":"Enter","ScannerKeyboard":"","ScannerPort":""})"));
  }

  void twoThreadsCallingFirstGetOneLoadedObject()
  {
    // The clear-text password keeps the Secret Service out of this loop.
    WriteAll(SingletonPath(), R"({"ServerAddress":"both","ServerPassword":"p"})");
    for (int round = 0; round < 50; ++round) {
      TConfig::ResetInstance();
      std::latch start(2);
      TConfig *seen[2] = {nullptr, nullptr};
      QString address[2];
      std::vector<std::thread> threads;
      for (int i = 0; i < 2; ++i) {
        threads.emplace_back([&, i] {
          start.arrive_and_wait();
          seen[i] = &Config();
          address[i] = seen[i]->ServerAddress();
        });
      }
      for (auto &t : threads)
        t.join();
      QCOMPARE(TConfig::InstanceLoads(), 1);
      QCOMPARE(seen[0], seen[1]);
      QCOMPARE(address[0], QStringLiteral("both"));  // neither saw it half-loaded
      QCOMPARE(address[1], QStringLiteral("both"));
    }
  }

  void firstCallOnAPoolThreadDoesNotHang()
  {
    // No password in the file: the first call asks the Secret Service (or
    // finds none) from a pool thread that runs no event loop.
    WriteAll(SingletonPath(), R"({"UserCode":"POOL"})");
    QString user;
    RunOnPool([&] { user = Config().UserCode(); });
    QCOMPARE(user, QStringLiteral("POOL"));
    QCOMPARE(TConfig::InstanceLoads(), 1);
  }

  void readsAreNeverTorn()
  {
    TConfig config(NewPath(), NewKey());
    const QString a(2000, QLatin1Char('a'));
    const QString b = QStringLiteral("https://") + QString(3000, QLatin1Char('b'));
    config.SetServerAddress(a);
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::atomic<long> reads{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
      readers.emplace_back([&] {
        while (!stop.load()) {
          const QString seen = config.ServerAddress();
          if (seen != a && seen != b)
            ++bad;
          ++reads;
        }
      });
    }
    std::thread writer([&] {
      // Not before the readers run: on a busy machine the writes could all be
      // over before any read.
      while (reads.load() == 0)
        std::this_thread::yield();
      for (int i = 0; i < 20000; ++i)
        config.SetServerAddress(i % 2 ? a : b);
      stop = true;
    });
    writer.join();
    for (auto &t : readers)
      t.join();
    QCOMPARE(bad.load(), 0);
    QVERIFY(reads.load() > 0);
  }

  // --- Entry rules ------------------------------------------------------------

  void isValidQty_data()
  {
    QTest::addColumn<int>("maxQuantity");
    QTest::addColumn<qint64>("scaled");
    QTest::addColumn<bool>("valid");
    const qint64 intMax = std::numeric_limits<qint32>::max();
    QTest::newRow("10.0000 of 10") << 10 << qint64(100000) << true;
    QTest::newRow("10.0001 of 10") << 10 << qint64(100001) << false;
    QTest::newRow("zero passes") << 10 << qint64(0) << true;
    QTest::newRow("negative passes") << 10 << qint64(-50000) << true;
    QTest::newRow("no limit, huge") << 0 << std::numeric_limits<qint64>::max() << true;
    QTest::newRow("no limit, negative") << 0 << std::numeric_limits<qint64>::min() << true;
    QTest::newRow("negative limit, equal") << -5 << qint64(-50000) << true;
    QTest::newRow("negative limit, above") << -5 << qint64(-49999) << false;
    QTest::newRow("negative limit, zero") << -5 << qint64(0) << false;
    QTest::newRow("largest limit, equal (64-bit product)") << int(intMax) << intMax * 10000 << true;
    QTest::newRow("largest limit, above") << int(intMax) << intMax * 10000 + 1 << false;
  }

  void isValidQty()
  {
    QFETCH(int, maxQuantity);
    QFETCH(qint64, scaled);
    QFETCH(bool, valid);
    TConfig config(NewPath(), NewKey());
    config.SetMaxQuantity(maxQuantity);
    QCOMPARE(config.IsValidQty(TCurrency::FromScaled(scaled)), valid);
  }

  void isValidPrice_data()
  {
    QTest::addColumn<qint64>("scaled");
    QTest::addColumn<bool>("valid");
    QTest::newRow("0") << qint64(0) << true;
    QTest::newRow("9999.0000") << qint64(99990000) << true;
    QTest::newRow("-0.0001") << qint64(-1) << false;
    QTest::newRow("9999.0001") << qint64(99990001) << false;
    QTest::newRow("12.50") << qint64(125000) << true;
  }

  void isValidPrice()
  {
    QFETCH(qint64, scaled);
    QFETCH(bool, valid);
    TConfig config(NewPath(), NewKey());
    QCOMPARE(config.IsValidPrice(TCurrency::FromScaled(scaled)), valid);
  }

  void isValidLocation_data()
  {
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("location");
    QTest::addColumn<bool>("valid");
    const QString letterTwoDigits = QStringLiteral("^[A-Z][0-9]{2}$");
    QTest::newRow("no mask, any text") << QString() << QStringLiteral("?? x") << true;
    QTest::newRow("no mask, empty") << QString() << QString() << true;
    QTest::newRow("anchored A01") << letterTwoDigits << QStringLiteral("A01") << true;
    QTest::newRow("anchored A1") << letterTwoDigits << QStringLiteral("A1") << false;
    QTest::newRow("anchored a01 (case-sensitive)") << letterTwoDigits << QStringLiteral("a01") << false;
    QTest::newRow("anchored A012") << letterTwoDigits << QStringLiteral("A012") << false;
    QTest::newRow("digit anywhere AB1C") << QStringLiteral("[0-9]") << QStringLiteral("AB1C") << true;
    QTest::newRow("digit anywhere ABC") << QStringLiteral("[0-9]") << QStringLiteral("ABC") << false;
    QTest::newRow("empty match first, real one later") << QStringLiteral("[0-9]*") << QStringLiteral("AB1") << true;
    QTest::newRow("only empty matches") << QStringLiteral("[0-9]*") << QStringLiteral("ABC") << false;
    QTest::newRow("empty location") << QStringLiteral("^$") << QString() << false;
    QTest::newRow("Perl syntax") << QStringLiteral("^(?<aisle>[A-Z])\\d{2}(?!\\d)") << QStringLiteral("B07-shelf")
                                 << true;
  }

  void isValidLocation()
  {
    QFETCH(QString, mask);
    QFETCH(QString, location);
    QFETCH(bool, valid);
    TConfig config(NewPath(), NewKey());
    config.SetLocationMask(mask);
    QCOMPARE(config.IsValidLocation(location), valid);
  }

  void badMaskThrowsTheEnginesMessage_data()
  {
    QTest::addColumn<QString>("mask");
    QTest::newRow("open class") << QStringLiteral("[A-");
    QTest::newRow("open group") << QStringLiteral("(A");
    QTest::newRow("nothing to repeat") << QStringLiteral("*A");
  }

  void badMaskThrowsTheEnginesMessage()
  {
    QFETCH(QString, mask);
    const QString engineMessage = QRegularExpression(mask).errorString();
    QVERIFY(!engineMessage.isEmpty());
    TConfig config(NewPath(), NewKey());
    config.SetLocationMask(mask);
    try {
      config.IsValidLocation(QStringLiteral("A01"));
      QFAIL("a bad mask gave an answer");
    } catch (const ELocationMaskError &e) {
      QCOMPARE(e.EngineMessage(), engineMessage);
      QVERIFY2(QString::fromUtf8(e.what()).contains(engineMessage), e.what());
    }
    // A corrected mask is used at once.
    config.SetLocationMask(QStringLiteral("^A"));
    QVERIFY(config.IsValidLocation(QStringLiteral("A01")));
    QVERIFY(!config.IsValidLocation(QStringLiteral("B01")));
  }

  void badMaskFromTheFileThrowsOnUseNotOnLoad()
  {
    const QString path = NewPath();
    WriteAll(path, "{\"LocationMask\":\"(\",\"ServerPassword\":\"x\"}");
    TConfig config(path, NewKey());
    config.Load();
    QVERIFY_THROWS_EXCEPTION(ELocationMaskError, config.IsValidLocation(QStringLiteral("A")));
  }

  // --- Password in the Secret Service ----------------------------------------

  void saveKeepsThePasswordInTheStoreNotTheFile()
  {
    REQUIRE_SECRET_SERVICE();
    const QString path = NewPath();
    const QString key = NewKey();
    const QString secret = QStringLiteral("s3cr\"et ü €");
    {
      TConfig config(path, key);
      config.SetServerUsername(QStringLiteral("bob"));
      config.SetServerPassword(secret);
      config.Save();
      QCOMPARE(config.ServerPassword(), secret);
    }
    const QByteArray bytes = ReadAll(path);
    QVERIFY(bytes.contains(R"("ServerPassword":"")"));
    QVERIFY(!bytes.contains("s3cr"));

    const TPasswordStore::TResult stored = TPasswordStore(TConfig::kPasswordService, key).Read();
    QCOMPARE(stored.Status, TPasswordStore::TStatus::Ok);
    QCOMPARE(stored.Password, secret);

    TConfig again(path, key);
    again.Load();
    QCOMPARE(again.ServerPassword(), secret);
    QCOMPARE(again.ServerUsername(), QStringLiteral("bob"));
  }

  // Loading alone moves it: into the store, out of the file, the rest of the
  // file as it was (an unknown key included), whatever the store held before.
  void clearTextPasswordInTheFileMovesIntoTheStore_data()
  {
    QTest::addColumn<QString>("storedBefore");
    QTest::newRow("no entry yet") << QString();
    QTest::newRow("an older entry") << QStringLiteral("older");
  }

  void clearTextPasswordInTheFileMovesIntoTheStore()
  {
    REQUIRE_SECRET_SERVICE();
    QFETCH(QString, storedBefore);
    const QString path = NewPath();
    const QString key = NewKey();
    if (!storedBefore.isEmpty())
      QCOMPARE(TPasswordStore(TConfig::kPasswordService, key).Write(storedBefore).Status, TPasswordStore::TStatus::Ok);
    WriteAll(path, "{ \"ServerAddress\": \"a\",\n  \"ServerPassword\": \"from-file\", \"Extra\": [1] }\n");
    QStringList reports;
    const auto previous = TErrorReport::Set([&reports](const QString &message) { reports << message; });
    TConfig config(path, key);
    config.Load();
    TErrorReport::Set(previous);
    QCOMPARE(config.ServerPassword(), QStringLiteral("from-file"));
    QCOMPARE(reports, QStringList());
    QCOMPARE(ReadAll(path), kBom + QByteArray(R"({"ServerAddress":"a","ServerPassword":"","Extra":[1]})"));
    QCOMPARE(TPasswordStore(TConfig::kPasswordService, key).Read().Password, QStringLiteral("from-file"));

    TConfig again(path, key);
    again.Load();
    QCOMPARE(again.ServerPassword(), QStringLiteral("from-file"));
    // Nothing left to move: a Save leaves the store alone and the file clean.
    again.Save();
    QVERIFY(!ReadAll(path).contains("from-file"));
    QCOMPARE(TPasswordStore(TConfig::kPasswordService, key).Read().Password, QStringLiteral("from-file"));
  }

  void emptyPasswordRemovesTheEntry()
  {
    REQUIRE_SECRET_SERVICE();
    const QString path = NewPath();
    const QString key = NewKey();
    TConfig config(path, key);
    config.SetServerPassword(QStringLiteral("first"));
    config.Save();
    QCOMPARE(TPasswordStore(TConfig::kPasswordService, key).Read().Status, TPasswordStore::TStatus::Ok);
    config.SetServerPassword(QString());
    config.Save();
    QCOMPARE(TPasswordStore(TConfig::kPasswordService, key).Read().Status, TPasswordStore::TStatus::NotFound);

    TConfig again(path, key);
    again.Load();
    QCOMPARE(again.ServerPassword(), QString());
  }

  void changedPasswordReplacesTheStoredOne()
  {
    REQUIRE_SECRET_SERVICE();
    const QString path = NewPath();
    const QString key = NewKey();
    TConfig config(path, key);
    config.SetServerPassword(QStringLiteral("one"));
    config.Save();
    TConfig second(path, key);
    second.Load();
    second.SetServerPassword(QStringLiteral("two"));
    second.Save();
    TConfig third(path, key);
    third.Load();
    QCOMPARE(third.ServerPassword(), QStringLiteral("two"));
  }

  // The password belongs to the server and user it was typed for: a changed
  // address or user name clears it, in memory and in the Secret Service,
  // unless a new password is set after them.
  void changedServerOrUserDropsThePassword_data()
  {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("typed");  // null: the password is not set again
    QTest::addColumn<QString>("kept");
    QTest::newRow("unchanged") << QStringLiteral("http://srv") << QStringLiteral("bob") << QString()
                               << QStringLiteral("old-pw");
    QTest::newRow("other address") << QStringLiteral("http://evil") << QStringLiteral("bob") << QString() << QString();
    QTest::newRow("other user") << QStringLiteral("http://srv") << QStringLiteral("eve") << QString() << QString();
    QTest::newRow("other address, password typed")
      << QStringLiteral("http://new") << QStringLiteral("bob") << QStringLiteral("new-pw") << QStringLiteral("new-pw");
  }

  void changedServerOrUserDropsThePassword()
  {
    REQUIRE_SECRET_SERVICE();
    QFETCH(QString, address);
    QFETCH(QString, user);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    const QString path = NewPath();
    const QString key = NewKey();
    {
      TConfig config(path, key);
      config.SetServerAddress(QStringLiteral("http://srv"));
      config.SetServerUsername(QStringLiteral("bob"));
      config.SetServerPassword(QStringLiteral("old-pw"));
      config.Save();
    }
    TConfig config(path, key);
    config.Load();
    QCOMPARE(config.IsCurrentLogin(address, user), typed.isNull() && !kept.isEmpty());
    config.SetServerAddress(address);
    config.SetServerUsername(user);
    if (!typed.isNull())
      config.SetServerPassword(typed);
    QCOMPARE(config.ServerPassword(), kept);
    config.Save();

    const TPasswordStore::TResult stored = TPasswordStore(TConfig::kPasswordService, key).Read();
    QCOMPARE(stored.Status, kept.isEmpty() ? TPasswordStore::TStatus::NotFound : TPasswordStore::TStatus::Ok);
    QCOMPARE(stored.Password, kept);
    TConfig again(path, key);
    again.Load();
    QCOMPARE(again.ServerPassword(), kept);
  }

  void passwordLoadsOnThreadsWithoutAnEventLoop()
  {
    REQUIRE_SECRET_SERVICE();
    const QString path = NewPath();
    const QString key = NewKey();
    WriteAll(path, R"({"UserCode":"T"})");
    QCOMPARE(TPasswordStore(TConfig::kPasswordService, key).Write(QStringLiteral("threaded")).Status,
             TPasswordStore::TStatus::Ok);

    QString onPool;
    RunOnPool([&] {
      TConfig config(path, key);
      config.Load();
      onPool = config.ServerPassword();
    });
    QCOMPARE(onPool, QStringLiteral("threaded"));

    QString onPlainThread;  // not even a QThread
    std::thread([&] {
      TConfig config(path, key);
      config.Load();
      onPlainThread = config.ServerPassword();
    }).join();
    QCOMPARE(onPlainThread, QStringLiteral("threaded"));
  }
};

QTEST_GUILESS_MAIN(TConfigTest)
#include "tst_config.moc"
