// The settings screen on a terminal without a Secret Service: the session bus
// address points at a socket that does not exist (set before anything in this
// process touches D-Bus, so it is a process of its own). The password cannot
// be stored; closing the screen says so and still drops the server client, so
// the next request goes to the new server.
#include "guitestmain.h"
#include "base/errorreport.h"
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
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

class TConfigurationFormNoKeyringTest : public QObject
{
  Q_OBJECT

private:
  QTemporaryDir fFolder;
  QStringList fReports;

  static void Type(QLineEdit *edit, const QString &text)
  {
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }

private slots:
  void initTestCase()
  {
    qputenv("XDG_CONFIG_HOME", fFolder.filePath(u"config"_s).toLocal8Bit());
    TErrorReport::Set([this](const QString &message) { fReports << message; });
  }

  void cleanupTestCase() { TClient::Reset(); }

  void resetsTheClientWhenThePasswordCannotBeStored()
  {
    TRecordingServer first;
    TRecordingServer second;
    Config().SetServerAddress(first.BaseURL());
    const auto request = [] { TClient::Execute([](IWebMobileClient &client) { (void)client.GetProduct(u"A1"_s); }); };
    request();
    QCOMPARE(first.RequestCount(), 1);

    QWidget window;
    auto *container = new QWidget(&window);
    (new QVBoxLayout(&window))->addWidget(container);
    TLayers layers(container);
    window.show();
    QPointer<TConfigurationForm> form = layers.Add(new TConfigurationForm(&window));
    TUiQueue::Drain();
    Type(form->ServerAddressEdit(), second.BaseURL());
    Type(form->ServerPasswordEdit(), u"pw"_s);
    layers.RemoveAll();
    TUiQueue::Drain();
    QVERIFY(form.isNull());

    QCOMPARE(fReports.size(), 1);
    QVERIFY2(fReports.first().startsWith(u"The password could not be stored: no Secret Service is available"_s),
             qPrintable(fReports.first()));
    QVERIFY(QFile(Config().FilePath()).exists());
    // The new server, with the password typed (held in memory for this run).
    request();
    QCOMPARE(first.RequestCount(), 1);
    QCOMPARE(second.RequestCount(), 1);
    QCOMPARE(Config().ServerPassword(), u"pw"_s);
  }
};

// Before the application object: nothing may have reached a real bus.
TARNSCAN_GUI_TEST_MAIN_PREPARED(TConfigurationFormNoKeyringTest, "en_US",
                                qputenv("DBUS_SESSION_BUS_ADDRESS",
                                        QByteArray("unix:path=") + QFile::encodeName(environment.Home()) +
                                          "/no-such-bus"))

#include "tst_configurationform_nokeyring.moc"
