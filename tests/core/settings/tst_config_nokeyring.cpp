// Settings with no Secret Service to be reached: the session bus address
// points at a socket that does not exist. Set before anything in this process
// touches D-Bus, so it is a process of its own.

#include "configtest.h"
#include "events/uiqueue.h"
#include "base/errorreport.h"
#include "settings/config.h"
#include "settings/econfigfileerror.h"
#include "settings/epasswordstoreerror.h"
#include "settings/passwordstore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <future>

using ConfigTest::kBom;
using ConfigTest::ReadAll;
using ConfigTest::RunOnPool;
using ConfigTest::WriteAll;

class TConfigNoKeyringTest : public QObject
{
  Q_OBJECT

private:
  ConfigTest::TFolder fFolder;

  QString NewPath() { return fFolder.NewPath(); }
  static QString Key() { return QStringLiteral("tst_config_nokeyring"); }

private slots:
  void initTestCase()
  {
    qputenv("DBUS_SESSION_BUS_ADDRESS",
            QByteArray("unix:path=") + QFile::encodeName(fFolder.FilePath(QStringLiteral("no-such-bus"))));
    fFolder.UseAsConfigHome();
    QCOMPARE(TPasswordStore(TConfig::kPasswordService, Key()).Read().Status, TPasswordStore::TStatus::Unavailable);
  }

  void saveWritesTheFileKeepsThePasswordAndSaysWhatIsMissing()
  {
    const QString path = NewPath();
    TConfig config(path, Key());
    config.SetServerAddress(QStringLiteral("srv"));
    config.SetServerPassword(QStringLiteral("only-in-memory"));
    try {
      config.Save();
      QFAIL("Save reported success without storing the password");
    } catch (const EPasswordStoreError &e) {
      const QString message = QString::fromUtf8(e.what());
      QVERIFY2(message.startsWith(QStringLiteral("The password could not be stored: no Secret Service is available "
                                                 "(org.freedesktop.secrets). Settings were saved without it.")),
               e.what());
    }
    QCOMPARE(ReadAll(path),
             kBom +
               QByteArray(R"({"ServerAddress":"srv","ServerUsername":"","ServerPassword":"","BranchCode":"",)"
                          R"("UserCode":"","LocationMask":"","MaxQuantity":0,)"
                          R"("ScannerSuffix":"Enter","ScannerKeyboard":"","ScannerPort":""})"));
    QCOMPARE(config.ServerPassword(), QStringLiteral("only-in-memory"));

    // Saving again tries again (and fails again); the password is not lost.
    QVERIFY_THROWS_EXCEPTION(EPasswordStoreError, config.Save());
    QCOMPARE(config.ServerPassword(), QStringLiteral("only-in-memory"));
  }

  void saveWithoutAPasswordIsQuiet()
  {
    const QString path = NewPath();
    TConfig config(path, Key());
    config.SetUserCode(QStringLiteral("U"));
    config.Save();
    QVERIFY(ReadAll(path).contains(R"("UserCode":"U")"));
  }

  void loadStillWorks_data()
  {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("password");
    QTest::newRow("no password in the file") << QByteArray(R"({"UserCode":"U"})") << QString();
    QTest::newRow("clear-text password in the file")
      << QByteArray(R"({"UserCode":"U","ServerPassword":"old"})") << QStringLiteral("old");
  }

  void loadStillWorks()
  {
    QFETCH(QByteArray, content);
    QFETCH(QString, password);
    const QString path = NewPath();
    WriteAll(path, content);
    TConfig config(path, Key());
    config.Load();
    QCOMPARE(config.UserCode(), QStringLiteral("U"));
    QCOMPARE(config.ServerPassword(), password);
  }

  // The store cannot take the password found in the file: the file stays
  // exactly as it was, the password is used, and the failure is reported once.
  void clearTextPasswordStaysInTheFileWhenTheStoreFails()
  {
    const QString path = NewPath();
    const QByteArray content = R"({"ServerAddress":"srv", "ServerPassword":"old", "Extra":1})";
    WriteAll(path, content);
    QStringList reports;
    const auto previous = TErrorReport::Set([&reports](const QString &message) { reports << message; });
    TConfig config(path, Key());
    config.Load();
    QCOMPARE(config.ServerPassword(), QStringLiteral("old"));
    QCOMPARE(config.ServerAddress(), QStringLiteral("srv"));
    TErrorReport::Set(previous);
    QCOMPARE(ReadAll(path), content);
    QCOMPARE(reports.size(), 1);
    QVERIFY2(
      reports[0].startsWith(QStringLiteral("The password in the settings file ") + QDir::toNativeSeparators(path) +
                            QStringLiteral(" could not be moved into the Secret Service: no Secret Service is "
                                           "available (org.freedesktop.secrets). It stays in the file for now.")),
      qPrintable(reports[0]));
  }

  void clearTextPasswordIsNotWrittenBackToTheFile()
  {
    const QString path = NewPath();
    WriteAll(path, R"({"ServerPassword":"old"})");
    TConfig config(path, Key());
    config.Load();
    QVERIFY_THROWS_EXCEPTION(EPasswordStoreError, config.Save());
    QVERIFY(!ReadAll(path).contains("old"));
    QCOMPARE(config.ServerPassword(), QStringLiteral("old"));
  }

  // The store could not be read at load, so it may hold the password of the
  // server in the file. Saving other settings leaves that entry alone; a
  // changed server must take it out, and says so when it cannot.
  void changedServerCannotRemoveTheOldPassword_data()
  {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("reported");
    QTest::newRow("same server") << QStringLiteral("http://srv") << false;
    QTest::newRow("other server") << QStringLiteral("http://other") << true;
  }

  void changedServerCannotRemoveTheOldPassword()
  {
    QFETCH(QString, address);
    QFETCH(bool, reported);
    const QString path = NewPath();
    WriteAll(path, "{\"ServerAddress\":\"http://srv\",\"ServerUsername\":\"bob\"}");
    TConfig config(path, Key());
    config.Load();
    config.SetServerAddress(address);
    config.SetBranchCode(QStringLiteral("B1"));
    QString message;
    try {
      config.Save();
    } catch (const EPasswordStoreError &e) {
      message = QString::fromUtf8(e.what());
    }
    QCOMPARE(message.startsWith(QStringLiteral("The old password could not be removed from the Secret Service. "
                                               "The other settings were saved.")),
             reported);
    QVERIFY(reported || message.isEmpty());
    QVERIFY(ReadAll(path).contains(R"("BranchCode":"B1")"));
  }

  void firstConfigCallOnAPoolThreadStarts()
  {
    WriteAll(TConfig::DefaultPath(), R"({"BranchCode":"B9"})");
    QString branch;
    RunOnPool([&] { branch = Config().BranchCode(); });
    QCOMPARE(branch, QStringLiteral("B9"));
    QCOMPARE(Config().ServerPassword(), QString());
  }
};

QTEST_GUILESS_MAIN(TConfigNoKeyringTest)
#include "tst_config_nokeyring.moc"
