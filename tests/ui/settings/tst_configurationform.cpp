// The settings screen: filled from the settings, applied when it goes
// (saved to the file and the Secret Service, server client dropped), and a
// Max Quantity that is not a whole number reported with nothing applied.
#include "recordingserver.h"

#include "events/client.h"
#include "events/uiqueue.h"
#include "settings/config.h"
#include "settings/configurationform.h"
#include "shell/layers.h"
#include "web/iwebmobileclient.h"
#include "web/webmobileclient.h"
#include "web/webproduct.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

class TConfigurationFormTest : public QObject
{
  Q_OBJECT

private:
  QTemporaryDir fFolder;
  std::unique_ptr<QWidget> fWindow;
  std::unique_ptr<TLayers> fLayers;
  QPointer<TConfigurationForm> fForm;
  QStringList fReports;
  int fClients = 0;

  static bool HaveSecretService() { return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"); }

  QString FilePath() const { return fFolder.filePath(u"config/Tarnscan.config"_s); }

  void Open()
  {
    fForm = fLayers->Add(new TConfigurationForm(fWindow.get()));
    TUiQueue::Drain();
  }

  void Close()
  {
    fLayers->RemoveAll();
    TUiQueue::Drain();
    QVERIFY(fForm.isNull());
  }

  static void Type(QLineEdit *edit, const QString &text)
  {
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }

  // One request through the runner; returns the server's request count.
  static void Request()
  {
    TClient::Execute([](IWebMobileClient &client) { (void)client.GetProduct(u"A1"_s); });
  }

private slots:
  void initTestCase()
  {
    TUiQueue::SetErrorReport([this](const QString &message) { fReports << message; });
    // Count the server clients the runner makes from the settings.
    TClient::SetFactory([this] {
      ++fClients;
      TConfig &config = Config();
      return std::make_shared<TWebMobileClient>(config.ServerAddress(), config.ServerUsername(), config.ServerPassword());
    });
  }

  void init()
  {
    qputenv("XDG_CONFIG_HOME", fFolder.filePath(u"config"_s).toLocal8Bit());
    QFile::remove(FilePath());
    TConfig::ResetInstance();
    TClient::Reset();
    fReports.clear();
    fClients = 0;

    fWindow = std::make_unique<QWidget>();
    fWindow->resize(360, 720);
    auto *container = new QWidget(fWindow.get());
    (new QVBoxLayout(fWindow.get()))->addWidget(container);
    fLayers = std::make_unique<TLayers>(container);
    fWindow->show();
    fWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(fWindow.get()));
  }

  void cleanup()
  {
    fLayers.reset();
    fWindow.reset();
    TUiQueue::Drain();
    TClient::Reset();
  }

  void fieldsAndKeyboards()
  {
    Open();
    QCOMPARE(fForm->Caption(), u"Configuration"_s);
    QCOMPARE(fForm->MaxQuantityEdit()->text(), u"0"_s);
    QCOMPARE(fForm->ServerPasswordEdit()->echoMode(), QLineEdit::Password);
    QVERIFY(fForm->ServerAddressEdit()->inputMethodHints().testFlag(Qt::ImhUrlCharactersOnly));
    QVERIFY(fForm->MaxQuantityEdit()->inputMethodHints().testFlag(Qt::ImhDigitsOnly));
    QVERIFY(fForm->ServerPasswordEdit()->inputMethodHints().testFlag(Qt::ImhHiddenText));
    QVERIFY(!fWindow->focusWidget() || !qobject_cast<QLineEdit *>(fWindow->focusWidget()));  // no field focused

    // Capitals as typed in the user and branch codes only.
    Type(fForm->UserCodeEdit(), u"ab1"_s);
    Type(fForm->BranchCodeEdit(), u"b2"_s);
    Type(fForm->LocationMaskEdit(), u"^[a-z]"_s);
    QCOMPARE(fForm->UserCodeEdit()->text(), u"AB1"_s);
    QCOMPARE(fForm->BranchCodeEdit()->text(), u"B2"_s);
    QCOMPARE(fForm->LocationMaskEdit()->text(), u"^[a-z]"_s);

    // Focus entry selects the whole text.
    fForm->ServerUsernameEdit()->setFocus();
    fForm->MaxQuantityEdit()->setFocus();
    TUiQueue::Drain();
    QCOMPARE(fForm->MaxQuantityEdit()->selectedText(), u"0"_s);
    fLayers->RemoveAll();
    fReports.clear();  // without a Secret Service the save may report
    TUiQueue::Drain();
  }

  // Typed values go to the file and the Secret Service when the screen goes,
  // and come back into the fields when the settings are read again.
  void roundTrip()
  {
    if (!HaveSecretService())
      QSKIP("needs the D-Bus session with a keyring that scripts/test.sh provides");
    Open();
    Type(fForm->ServerAddressEdit(), u"http://127.0.0.1:9"_s);
    Type(fForm->ServerUsernameEdit(), u"clerk"_s);
    Type(fForm->ServerPasswordEdit(), u"s3cret pw"_s);
    Type(fForm->UserCodeEdit(), u"jd"_s);
    Type(fForm->BranchCodeEdit(), u"b1"_s);
    Type(fForm->LocationMaskEdit(), u"^A[0-9]+$"_s);
    Type(fForm->MaxQuantityEdit(), u"250"_s);
    Close();
    QVERIFY2(fReports.isEmpty(), qPrintable(fReports.join(u'\n')));

    QFile file(FilePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY2(!text.contains("s3cret"), "the password must not be in the file");
    const QJsonObject json = QJsonDocument::fromJson(text).object();
    QCOMPARE(json.value(u"UserCode"_s).toString(), u"JD"_s);

    TConfig::ResetInstance();
    Open();
    QCOMPARE(fForm->ServerAddressEdit()->text(), u"http://127.0.0.1:9"_s);
    QCOMPARE(fForm->ServerUsernameEdit()->text(), u"clerk"_s);
    QCOMPARE(fForm->ServerPasswordEdit()->text(), u"s3cret pw"_s);
    QCOMPARE(fForm->UserCodeEdit()->text(), u"JD"_s);
    QCOMPARE(fForm->BranchCodeEdit()->text(), u"B1"_s);
    QCOMPARE(fForm->LocationMaskEdit()->text(), u"^A[0-9]+$"_s);
    QCOMPARE(fForm->MaxQuantityEdit()->text(), u"250"_s);
    QCOMPARE(Config().MaxQuantity(), 250);
    // Empty the password again so the keyring entry goes.
    Type(fForm->ServerPasswordEdit(), QString());
    fForm->ServerPasswordEdit()->clear();
    Close();
    QVERIFY2(fReports.isEmpty(), qPrintable(fReports.join(u'\n')));
  }

  void notAWholeNumber_data()
  {
    QTest::addColumn<QString>("typed");
    QTest::newRow("empty") << QString();
    QTest::newRow("fraction") << u"2.5"_s;
    QTest::newRow("letters") << u"abc"_s;
    QTest::newRow("beyond 32 bits") << u"2147483648"_s;
  }

  // Reported with the typed text; nothing saved, nothing applied, the client
  // kept.
  void notAWholeNumber()
  {
    QFETCH(QString, typed);
    TRecordingServer server;
    Config().SetServerAddress(server.BaseURL());
    Request();
    QCOMPARE(fClients, 1);

    Open();
    Type(fForm->ServerAddressEdit(), u"http://127.0.0.1:1"_s);
    Type(fForm->UserCodeEdit(), u"NEW"_s);
    fForm->MaxQuantityEdit()->clear();
    Type(fForm->MaxQuantityEdit(), typed);
    Close();

    QCOMPARE(fReports, QStringList{u"'%1' is not a valid integer value for Integer type"_s.arg(typed)});
    QVERIFY(!QFile::exists(FilePath()));
    QCOMPARE(Config().ServerAddress(), server.BaseURL());
    QVERIFY(Config().UserCode().isEmpty());
    Request();
    QCOMPARE(fClients, 1);  // not reset
    QCOMPARE(server.RequestCount(), 2);
    TClient::Reset();
  }

  // The first request after the screen has gone uses the new address, also
  // when a client had been made before; closing untouched saves again.
  void resetUsesNewAddress()
  {
    if (!HaveSecretService())
      QSKIP("needs the D-Bus session with a keyring that scripts/test.sh provides");
    TRecordingServer first;
    TRecordingServer second;
    Config().SetServerAddress(first.BaseURL());
    Request();
    QCOMPARE(first.RequestCount(), 1);

    Open();
    Type(fForm->ServerAddressEdit(), second.BaseURL());
    Close();
    QVERIFY2(fReports.isEmpty(), qPrintable(fReports.join(u'\n')));
    Request();
    QCOMPARE(first.RequestCount(), 1);
    QCOMPARE(second.RequestCount(), 1);
    QCOMPARE(fClients, 2);

    // Untouched: the file is written again and the client dropped.
    QVERIFY(QFile::remove(FilePath()));
    Open();
    Close();
    QVERIFY(QFile::exists(FilePath()));
    Request();
    QCOMPARE(fClients, 3);
    TClient::Reset();
  }

  // A settings folder that cannot be made: the file error is reported, the
  // client is kept.
  void saveFailureReported()
  {
    QFile blocker(fFolder.filePath(u"blocker"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("XDG_CONFIG_HOME", fFolder.filePath(u"blocker/config"_s).toLocal8Bit());
    TConfig::ResetInstance();
    TRecordingServer server;
    Config().SetServerAddress(server.BaseURL());
    Request();
    Open();
    Close();
    QCOMPARE(fReports.size(), 1);
    QVERIFY2(fReports.first().contains(u"Tarnscan.config"_s), qPrintable(fReports.first()));
    Request();
    QCOMPARE(fClients, 1);
    TClient::Reset();
  }
};

int main(int argc, char *argv[])
{
  QApplication app(argc, argv);
  TConfigurationFormTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_configurationform.moc"
