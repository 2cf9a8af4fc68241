// The main window: greeting, menu, title, close button, magnifier, and the
// title bar's offline banner.
#include "events/client.h"
#include "events/connectionstate.h"
#include "events/uiqueue.h"
#include "faultserver.h"
#include "guitestmain.h"
#include "screenfixture.h"
#include "shell/appsetup.h"
#include "shell/beeper.h"
#include "shell/layers.h"
#include "shell/lottieview.h"
#include "shell/magnifier.h"
#include "mainwindow/mainform.h"
#include "shell/messageform.h"
#include "shell/screen.h"
#include "web/iwebmobileclient.h"
#include "web/webmobileclient.h"

#include <QLabel>
#include <QMediaPlayer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <map>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

class TTaskScreen : public TScreen
{
public:
  TTaskScreen(QWidget *owner, const QString &caption) : TScreen(owner)
  {
    setWindowTitle(caption);
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("BodyLayout"));
    SubLayout = new QWidget(body);
    (new QVBoxLayout(body))->addWidget(SubLayout);
    SubLayers = std::make_unique<TLayers>(SubLayout);
  }
  QWidget *SubLayout;
  std::unique_ptr<TLayers> SubLayers;
};

const int kGreeting = 150;

double Luminance(QRgb rgb)
{
  const auto channel = [](int value) {
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

double Contrast(QRgb a, QRgb b)
{
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What a rendering of text shows: its background (the commonest colour),
// the strongest text colour against it, and the height of the pixels that
// differ clearly from the background.
struct TInk
{
  QRgb Background = 0;
  QRgb Text = 0;
  int Height = 0;
};

TInk Read(const QImage &image, const QRect &area)
{
  std::map<QRgb, int> counts;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      ++counts[image.pixel(x, y)];
  TInk ink;
  int most = 0;
  for (const auto &[rgb, count] : counts)
    if (count > most)
      most = count, ink.Background = rgb;
  double best = 1;
  int top = area.bottom() + 1, bottom = area.top() - 1;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const double contrast = Contrast(image.pixel(x, y), ink.Background);
      if (contrast > 2)
        top = std::min(top, y), bottom = std::max(bottom, y);
      if (contrast > best)
        best = contrast, ink.Text = image.pixel(x, y);
    }
  ink.Height = std::max(0, bottom - top + 1);
  return ink;
}

// A request of the worker's own on the shared client (what a scan sends),
// run to its end on a thread of its own; its failure is left to the
// connection state.
void WorkerRequest()
{
  std::thread([] {
    try {
      TClient::Execute([](IWebMobileClient &client) { client.GetJson(u"/api/system"_s, {}); });
    } catch (...) {
    }
  }).join();
}

}  // namespace

class TMainFormTest : public QObject
{
  Q_OBJECT

private:
  QTemporaryDir fSounds;
  std::unique_ptr<GuiTest::TCapture> fCapture;
  std::unique_ptr<TMainForm> fForm;

  QWidget *Child(const char *name) const { return fForm->findChild<QWidget *>(QString::fromLatin1(name)); }
  QString Title() const { return fForm->findChild<QLabel *>(QStringLiteral("TitleLabel"))->text(); }
  bool Shows(const char *name) const { return Child(name)->isVisibleTo(fForm.get()); }

  // Shows the window and waits for the greeting to go.
  void ToMenu()
  {
    fForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(fForm.get()));
    QTRY_VERIFY(Shows("CloseButton"));
    TUiQueue::Drain();
  }

private slots:
  void initTestCase()
  {
    QVERIFY(fSounds.isValid());
    SetUpApplication(*qApp);  // the program's look: the banner is checked as painted
    fCapture = std::make_unique<GuiTest::TCapture>();
    TBeeper::SetSoundFolder(fSounds.path());
    TMainForm::SetGreetingDelay(kGreeting);
  }

  void cleanupTestCase() { fCapture.reset(); }

  void init() { fForm = std::make_unique<TMainForm>(); }

  void cleanup()
  {
    fForm.reset();
    TUiQueue::Drain();
    TBeeper::Instance().Stop();
  }

  // A fixed-size window; the title-bar buttons never take the focus from
  // the scan field.
  void window()
  {
    QCOMPARE(fForm->minimumSize(), fForm->maximumSize());
    QCOMPARE(fForm->windowTitle(), QStringLiteral("Tarnwick Scanner"));
    QCOMPARE(fForm->findChild<QLabel *>(QStringLiteral("VersionLabel"))->text(),
             QStringLiteral("Version " TARNSCAN_TEST_VERSION));  // CMake's project version
    for (const char *name : {"KeypadButton", "CloseButton"})
      QCOMPARE(fForm->findChild<QPushButton *>(QString::fromLatin1(name))->focusPolicy(), Qt::NoFocus);
    QVERIFY(fForm->Magnifier()->isHidden());
    // The icons come with the end of the greeting, before the buttons can show.
    ToMenu();
    for (const char *name : {"KeypadButton", "CloseButton"})
      QVERIFY(!fForm->findChild<QPushButton *>(QString::fromLatin1(name))->icon().isNull());
  }

  void menuButtons()
  {
    ToMenu();
    const QList<QPair<QString, QString>> menu = {
      {QStringLiteral("ProductLookupButton"), QStringLiteral("Product Lookup")},
      {QStringLiteral("ScannerLinkButton"), QStringLiteral("Scanner Link")},
      {QStringLiteral("DeliverPurchaseOrderButton"), QStringLiteral("Deliver Purchase Order")},
      {QStringLiteral("LocateStockButton"), QStringLiteral("Locate Stock")},
      {QStringLiteral("PickingListButton"), QStringLiteral("Picking List")},
      {QStringLiteral("LabelPrintingButton"), QStringLiteral("Label Printing")},
      {QStringLiteral("ConfigurationButton"), QStringLiteral("Configuration")},
    };
    int previousBottom = -1;
    for (const auto &[name, text] : menu) {
      auto *button = fForm->findChild<QPushButton *>(name);
      QVERIFY2(button, qPrintable(name));
      QCOMPARE(button->text(), text);
      QVERIFY(button->isVisible());
      // In this order, top to bottom, none covering another.
      const int top = button->mapTo(fForm.get(), QPoint()).y();
      QVERIFY2(top > previousBottom, qPrintable(name));
      previousBottom = top + button->height() - 1;
    }
  }

  void greetingThenMenu()
  {
    fForm->show();
    QVERIFY(!fForm->Greeting());  // pushed by a queued step, after the show
    QVERIFY(QTest::qWaitForWindowExposed(fForm.get()));
    TUiQueue::Drain();

    QPointer<TMessageForm> greeting = fForm->Greeting();
    QVERIFY(greeting);
    QCOMPARE(fForm->Layers()->GetLayer(), greeting.data());
    QVERIFY(!Shows("ButtonsLayout"));
    QVERIFY(!Shows("CloseButton"));
    QVERIFY(!Shows("KeypadButton"));
    QCOMPARE(Title(), QStringLiteral("Tarnwick Scanner"));
    QVERIFY(greeting->Body()->isVisible());
    QCOMPARE(greeting->Image()->Source(), QStringLiteral(":/lottie/ObiLottie.json"));

    QTRY_VERIFY(Shows("CloseButton"));
    QVERIFY(Shows("ButtonsLayout"));
    QVERIFY(fForm->Layers()->IsEmpty());
    QCOMPARE(Title(), QStringLiteral("Tarnwick Scanner"));
    TUiQueue::Drain();
    QVERIFY(!greeting);
  }

  void titleFollowsTheTopScreen_data()
  {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("title");
    QTest::newRow("caption") << QStringLiteral("Product Lookup") << QStringLiteral("Product Lookup");
    QTest::newRow("no caption") << QString() << QStringLiteral("Tarnwick Scanner");
  }

  void titleFollowsTheTopScreen()
  {
    QFETCH(QString, caption);
    QFETCH(QString, title);
    ToMenu();
    fForm->Layers()->Add(new TTaskScreen(fForm.get(), caption));
    QCOMPARE(Title(), title);
    QVERIFY(!Shows("ButtonsLayout"));
    QVERIFY(Shows("CloseButton"));
    QVERIFY(!Shows("KeypadButton"));
  }

  void closeButtonReturnsToTheMenu()
  {
    ToMenu();
    QPointer<TTaskScreen> screen = fForm->Layers()->Add(new TTaskScreen(fForm.get(), QStringLiteral("Picking List")));
    // A task screen showing an overlay on its own stack.
    QPointer<TMessageForm> overlay = screen->SubLayers->Add(TMessageForm::Busy(screen));
    QTest::mouseClick(fForm->findChild<QPushButton *>(QStringLiteral("CloseButton")), Qt::LeftButton);
    QVERIFY(fForm->Layers()->IsEmpty());
    QVERIFY(Shows("ButtonsLayout"));
    QCOMPARE(Title(), QStringLiteral("Tarnwick Scanner"));
    QVERIFY(fForm->isVisible());
    QVERIFY(screen);  // freed after the click handler
    TUiQueue::Drain();
    QVERIFY(!screen);
    QVERIFY(!overlay);
  }

  void closeButtonOnTheMenuClosesTheWindow()
  {
    ToMenu();
    QTest::mouseClick(fForm->findChild<QPushButton *>(QStringLiteral("CloseButton")), Qt::LeftButton);
    QVERIFY(!fForm->isVisible());
  }

  // A double tap on the close button (two taps within 0.6 s, timed by their
  // events) closes the task and leaves the program running: its second tap
  // does nothing on the menu. A later tap ends the program as always. (Qt's
  // test clicks are 502 ms apart plus the delay given.)
  void closeButtonDoubleTap_data()
  {
    QTest::addColumn<int>("pause");     // before the second tap, added to the 502 ms
    QTest::addColumn<bool>("running");  // after the second tap
    QTest::newRow("double tap") << 0 << true;
    QTest::newRow("just within 0.6 s") << 90 << true;
    QTest::newRow("two taps 0.6 s apart") << 98 << false;
    QTest::newRow("two taps a second apart") << 500 << false;
  }

  void closeButtonDoubleTap()
  {
    QFETCH(int, pause);
    QFETCH(bool, running);
    ToMenu();
    auto *close = fForm->findChild<QPushButton *>(QStringLiteral("CloseButton"));
    fForm->Layers()->Add(new TTaskScreen(fForm.get(), QStringLiteral("Locate Stock")));
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(fForm->Layers()->IsEmpty());
    QTest::mouseClick(close, Qt::LeftButton, {}, QPoint(), pause);
    QCOMPARE(fForm->isVisible(), running);
    if (!running)
      return;
    QVERIFY(Shows("ButtonsLayout"));
    // The tap after the double tap is a tap on the menu again.
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!fForm->isVisible());
  }

  void greetingStepAfterTheWindowIsGone()
  {
    fForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(fForm.get()));
    TUiQueue::Drain();
    QVERIFY(fForm->Greeting());
    fForm.reset();  // closed during the greeting
    QTest::qWait(kGreeting * 2);
    TUiQueue::Drain();  // nothing left that touches the window

    // Gone before the greeting was even pushed.
    fForm = std::make_unique<TMainForm>();
    fForm->show();
    fForm.reset();
    TUiQueue::Drain();
  }

  void magnifier()
  {
    ToMenu();
    TMagnifier *glass = fForm->Magnifier();
    // The glass is centred on the finger.
    const auto centredOn = [glass](QPoint point) { return point - QPoint(glass->width() / 2, glass->height() / 2); };
    fForm->FormGesture(QPoint(180, 300));
    QVERIFY(glass->isVisible());
    QCOMPARE(glass->pos(), centredOn(QPoint(180, 300)));

    fForm->FormTouch(TMainForm::TTouchAction::Move, 1, QPoint(100, 400));
    QCOMPARE(glass->pos(), centredOn(QPoint(100, 400)));
    fForm->FormTouch(TMainForm::TTouchAction::Move, 2, QPoint(250, 200));  // two fingers
    QCOMPARE(glass->pos(), centredOn(QPoint(100, 400)));
    fForm->FormTouch(TMainForm::TTouchAction::Down, 1, QPoint(250, 200));
    fForm->FormTouch(TMainForm::TTouchAction::Cancel, 1, QPoint(250, 200));
    QCOMPARE(glass->pos(), centredOn(QPoint(100, 400)));
    QVERIFY(glass->isVisible());
    fForm->FormTouch(TMainForm::TTouchAction::Up, 1, QPoint());
    QVERIFY(!glass->isVisible());
  }

  // No connection: the banner takes the title's place in the title bar,
  // large, bold and of high contrast, with the Bad sound once however many
  // requests fail meanwhile; the first probe answered ends it with the
  // Notify sound and the title comes back. Neither moves the close button or
  // the task area.
  void offlineBanner()
  {
    TFaultServer server([](const TFaultServer::TRequest &) { return TRecordingServer::Json("{}"); });
    TClient::SetFactory([url = server.BaseURL()] {
      return std::make_shared<TWebMobileClient>(url, u"clerk"_s, u"secret"_s, TWebClientTimeouts{2000, 2000, 2000});
    });
    TClient::TTimings timings;
    timings.ProbeIntervalMs = 50;
    TClient::SetTimings(timings);

    ToMenu();
    fForm->Layers()->Add(new TTaskScreen(fForm.get(), u"Locate Stock"_s));
    auto *close = fForm->findChild<QPushButton *>(u"CloseButton"_s);
    // Where a widget is once the layout has caught up.
    const auto placeOf = [this](const QWidget *widget) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      return QRect(widget->mapTo(fForm.get(), QPoint()), widget->size());
    };
    const QRect closeAt = placeOf(close);
    const QRect taskAt = placeOf(Child("MainLayout"));
    QLabel *banner = fForm->StatusBanner();
    QVERIFY(!banner->isVisible());
    const int probesBefore = TConnectionState::ProbesStarted();
    fCapture->Clear();

    server.SetFault(TFaultServer::TFault::Refused, {});
    WorkerRequest();  // cannot connect: offline
    WorkerRequest();  // refused at once: no second outage
    QTRY_VERIFY(banner->isVisible());
    TUiQueue::Drain();
    QVERIFY(TConnectionState::IsOffline());
    QCOMPARE(banner->text(), u"NO CONNECTION"_s);
    QVERIFY(!Shows("TitleLabel"));
    QCOMPARE(fCapture->Sounds, QList<TBeepType>{TBeepType::Bad});
    QVERIFY(close->isVisible());
    QCOMPARE(placeOf(close), closeAt);
    QCOMPARE(placeOf(Child("MainLayout")), taskAt);
    // From the left margin to the close button, the whole bar high.
    QVERIFY(placeOf(banner).right() < closeAt.left());
    QVERIFY2(banner->width() >= 250, qPrintable(QString::number(banner->width())));

    // As painted: high contrast, and at least as tall as the same words in
    // bold at 20 px.
    const QImage image = banner->grab().toImage();
    const TInk ink = Read(image, image.rect().adjusted(4, 6, -10, -6));
    const double contrast = Contrast(ink.Text, ink.Background);
    QVERIFY2(contrast >= 4.5, qPrintable(u"contrast %1"_s.arg(contrast)));
    QLabel reference(banner->text());
    reference.setStyleSheet(u"font-size: 20px; font-weight: bold; color: black; background: white;"_s);
    reference.adjustSize();
    const QImage plain = reference.grab().toImage();
    QVERIFY2(ink.Height >= Read(plain, plain.rect()).Height, qPrintable(QString::number(ink.Height)));

    server.ClearFault();
    QTRY_VERIFY_WITH_TIMEOUT(!banner->isVisible(), 15000);
    TUiQueue::Drain();
    QVERIFY(TConnectionState::ProbesStarted() > probesBefore);
    QVERIFY(Shows("TitleLabel"));
    QCOMPARE(Title(), u"Locate Stock"_s);
    QCOMPARE(fCapture->Sounds, (QList<TBeepType>{TBeepType::Bad, TBeepType::Notify}));
    QCOMPARE(placeOf(close), closeAt);
    QCOMPARE(placeOf(Child("MainLayout")), taskAt);

    QTRY_VERIFY(QThreadPool::globalInstance()->activeThreadCount() == 0);
    TClient::SetFactory({});
    TClient::SetTimings({});
  }

  void magnifierOnAHeldMousePress()
  {
    ToMenu();
    auto *button = fForm->findChild<QPushButton *>(QStringLiteral("LocateStockButton"));
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(40, 20));
    QTRY_VERIFY(fForm->Magnifier()->isVisible());
    QTest::mouseMove(button, QPoint(60, 25));
    QCOMPARE(fForm->Magnifier()->Center(), button->mapTo(fForm.get(), QPoint(60, 25)));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(60, 25));
    QVERIFY(!fForm->Magnifier()->isVisible());
  }
};

TARNSCAN_GUI_TEST_MAIN(TMainFormTest)
#include "tst_mainform.moc"
