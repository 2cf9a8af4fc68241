// What a worker reads at arm's length, painted with the program's style sheet
// in the real window: every red, green and amber text and every hint reaches
// 4.5:1 against what is behind it; the Test Connection button is a thumb's
// height; the connection test's answer has room of its own, so the rows
// below never move; a best-before date already past stands out in amber.
#include "guitestmain.h"
#include "ink.h"
#include "recordingserver.h"
#include "screenfixture.h"

#include "events/client.h"
#include "events/uiqueue.h"
#include "mainwindow/mainform.h"
#include "scan/gs1result.h"
#include "screens/productinfoform.h"
#include "settings/config.h"
#include "settings/configurationform.h"
#include "shell/appsetup.h"
#include "shell/layers.h"
#include "web/webproduct.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <map>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The rows of the table.
enum class TLook { Connected, NotConnected, AddressWarning, MaxQuantityWarning, Hint, PastDate, ButtonHeight, Room };

}  // namespace

Q_DECLARE_METATYPE(TLook)

class TReadabilityTest : public QObject
{
  Q_OBJECT

private:
  // The sounds, and the reports of closing Configuration (a save without a
  // keyring): made after the program's set-up, which installs the real
  // report, so no report box is left behind.
  std::optional<GuiTest::TCapture> fCapture;
  std::unique_ptr<TMainForm> fWindow;
  TConfigurationForm *fForm = nullptr;

  void Answer(const QString &address)
  {
    fForm->ServerAddressEdit()->setText(address);
    QTest::mouseClick(fForm->TestConnectionButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(fForm->TestConnectionButton()->isEnabled(), 30000);
  }

  // The contrast of a label as painted in the window, with the hue of its
  // text (-1: grey).
  std::pair<double, int> Painted(const QWidget *label) const
  {
    const QImage image = fWindow->grab().toImage();
    const GuiTest::TInk ink = GuiTest::ReadInk(image, QRect(label->mapTo(fWindow.get(), QPoint()), label->size()));
    return {GuiTest::Contrast(ink.Text, ink.Background), QColor(ink.Text).hsvHue()};
  }

private slots:
  void initTestCase()
  {
    SetUpApplication(*qApp);  // the program's style sheet
    fCapture.emplace();
    TMainForm::SetGreetingDelay(0);
  }

  void init()
  {
    Config().SetServerAddress(QString());
    fWindow = std::make_unique<TMainForm>();
    fWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(fWindow.get()));
    QTRY_VERIFY(fWindow->findChild<QPushButton *>(u"CloseButton"_s)->isVisibleTo(fWindow.get()));
    fWindow->ConfigurationButtonClick();
    fForm = qobject_cast<TConfigurationForm *>(fWindow->Layers()->GetLayer());
    QVERIFY(fForm);
    TUiQueue::Drain();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);  // the screen laid out
  }

  void cleanup()
  {
    fWindow.reset();
    TUiQueue::Drain();
    TClient::Reset();
  }

  void looks_data()
  {
    QTest::addColumn<TLook>("look");
    QTest::addColumn<int>("hue");  // of the text, roughly; -1: any
    QTest::newRow("connection test, connected: green") << TLook::Connected << 145;
    QTest::newRow("connection test, not connected: red") << TLook::NotConnected << 0;
    QTest::newRow("unencrypted password warning: amber") << TLook::AddressWarning << 46;
    QTest::newRow("Max Quantity not a whole number: amber") << TLook::MaxQuantityWarning << 46;
    QTest::newRow("hint under a field") << TLook::Hint << -1;
    QTest::newRow("best before already past: amber") << TLook::PastDate << 46;
    QTest::newRow("Test Connection button at least 40 px high") << TLook::ButtonHeight << -1;
    QTest::newRow("the answer keeps its room") << TLook::Room << -1;
  }

  void looks()
  {
    QFETCH(TLook, look);
    QFETCH(int, hue);

    TRecordingServer server;  // a server that wants no login and knows no product
    server.SetHandler([](const TRecordingServer::TRequest &request) {
      if (request.Path == "/api/system")
        return TRecordingServer::Json("{\"Name\":\"tarnwick\",\"Version\":\"1.0\",\"Authentication\":\"None\"}");
      return TRecordingServer::Json("{\"message\":\"No such product\"}", 404);
    });
    const QString closedPort = [] {
      const TRecordingServer gone;
      return gone.BaseURL();
    }();

    const QWidget *measured = nullptr;
    switch (look) {
    case TLook::Connected:
      CHECKED(Answer(server.BaseURL()));
      QVERIFY2(fForm->ConnectionLabel()->text().startsWith(u"Connected: "_s),
               qPrintable(fForm->ConnectionLabel()->text()));
      measured = fForm->ConnectionLabel();
      break;
    case TLook::NotConnected:
      CHECKED(Answer(closedPort));
      QVERIFY2(fForm->ConnectionLabel()->text().startsWith(u"Cannot reach "_s),
               qPrintable(fForm->ConnectionLabel()->text()));
      measured = fForm->ConnectionLabel();
      break;
    case TLook::AddressWarning:
      fForm->ServerAddressEdit()->setText(u"http://10.0.0.5:8080"_s);
      QVERIFY(fForm->ServerAddressHint()->isVisible());
      measured = fForm->ServerAddressHint();
      break;
    case TLook::MaxQuantityWarning:
      fForm->MaxQuantityEdit()->setText(u"2.5"_s);
      QCOMPARE(fForm->MaxQuantityHint()->text(), u"Not a whole number"_s);
      measured = fForm->MaxQuantityHint();
      break;
    case TLook::Hint: measured = fForm->LocationMaskHint(); break;
    case TLook::PastDate: {
      TProductInfoForm::SetToday(QDate(2030, 6, 15));
      TGs1Result label;
      label.Elements.push_back({u"15"_s, u"300614"_s, u"BEST BEFORE"_s, QDate(2030, 6, 14), {}});
      label.Elements.push_back({u"17"_s, u"300616"_s, u"USE BY"_s, QDate(2030, 6, 16), {}});
      TWebProduct product;
      auto *card = new TProductInfoForm(fWindow.get(), product, &label);
      TProductInfoForm::SetToday(QDate());
      fWindow->Layers()->Add(card);
      QTRY_VERIFY(card->ScanLabelBox()->isVisible());
      // The date still ahead is plain white.
      const auto [plainContrast, plainHue] = Painted(card->ScanLabelLines().at(1));
      Q_UNUSED(plainContrast);
      QVERIFY(!card->ScanLabelLines().at(1)->property("warning").toBool());
      QVERIFY2(qAbs(plainHue - hue) > 25 || plainHue < 0, qPrintable(QString::number(plainHue)));
      measured = card->ScanLabelLines().at(0);
      break;
    }
    case TLook::ButtonHeight:
      QVERIFY2(fForm->TestConnectionButton()->height() >= 40,
               qPrintable(QString::number(fForm->TestConnectionButton()->height())));
      return;
    case TLook::Room: {
      // Empty, while testing, a short answer, a long one: the same room,
      // the rows below where they were.
      const auto where = [this] {
        return QString::number(fForm->ConnectionLabel()->height()) + u' ' +
          QString::number(fForm->UserCodeEdit()->mapTo(fWindow.get(), QPoint()).y());
      };
      const QString before = where();
      CHECKED(Answer(server.BaseURL()));
      QCOMPARE(where(), before);
      CHECKED(Answer(closedPort));
      QCOMPARE(where(), before);
      TRecordingServer chatty;  // a name longer than the room
      chatty.SetHandler([](const TRecordingServer::TRequest &request) {
        if (request.Path == "/api/system")
          return TRecordingServer::Json("{\"Name\":\"" + QByteArray(150, 'n') +
                                        "\",\"Version\":\"1.0\",\"Authentication\":\"None\"}");
        return TRecordingServer::Status(404);
      });
      CHECKED(Answer(chatty.BaseURL()));
      QCOMPARE(where(), before);
      QVERIFY(fForm->ConnectionLabel()->text().endsWith(QChar(0x2026)));
      QVERIFY(fForm->ConnectionLabel()->height() >= 3 * fForm->ConnectionLabel()->fontMetrics().lineSpacing());
      return;
    }
    }

    QVERIFY(measured && measured->isVisible());
    const auto [contrast, textHue] = Painted(measured);
    QVERIFY2(contrast >= 4.5, qPrintable(u"contrast %1"_s.arg(contrast)));
    if (hue >= 0)
      QVERIFY2(qAbs(textHue - hue) <= 25 || qAbs(textHue - hue) >= 335, qPrintable(QString::number(textHue)));
  }
};

TARNSCAN_GUI_TEST_MAIN(TReadabilityTest)

#include "tst_readability.moc"
