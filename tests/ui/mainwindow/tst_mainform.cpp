// The main window: greeting, menu, title, close button, magnifier, and the
// title bar's offline banner.
#include "events/client.h"
#include "events/connectionstate.h"
#include "events/uiqueue.h"
#include "faultserver.h"
#include "guitestmain.h"
#include "ptypair.h"
#include "ink.h"
#include "screenfixture.h"
#include "shell/appsetup.h"
#include "settings/config.h"
#include "shell/beeper.h"
#include "shell/editbehaviour.h"
#include "shell/layers.h"
#include "shell/lottieview.h"
#include "shell/magnifier.h"
#include "mainwindow/mainform.h"
#include "screens/bookingrecord.h"
#include "screens/shiftlog.h"
#include "screens/shiftoutcomesform.h"
#include "screens/shiftoutcomesmodel.h"
#include "shell/typeahead.h"
#include "shell/messageform.h"
#include "shell/screen.h"
#include "shell/serialscanner.h"
#include "web/iwebmobileclient.h"
#include "web/webmobileclient.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMediaPlayer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QSignalSpy>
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

std::shared_ptr<TBookingRecord> LabelRequest(int count)
{
  return std::make_shared<TBookingRecord>(TBookingRecord::TLabelRequest{u"U7"_s, 101, count, {}, 0},
                                          u"Label Printing"_s, QDateTime::currentDateTime());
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

  // The shift's outcomes, one touch away from a task: over it, without
  // closing it or taking the focus; keys typed meanwhile wait for the task's
  // field; newest first, updated in place, bounded.
  void shiftOutcomesOverATask()
  {
    TShiftLog::Instance().Clear();
    ToMenu();
    QPointer<TTaskScreen> task = fForm->Layers()->Add(new TTaskScreen(fForm.get(), u"Label Printing"_s));
    auto *field = new QLineEdit(task->SubLayout);
    // The task's stack may have given its area a layout already.
    if (!task->SubLayout->layout())
      new QVBoxLayout(task->SubLayout);
    task->SubLayout->layout()->addWidget(field);
    field->show();
    field->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), field);
    const std::shared_ptr<TBookingRecord> older = LabelRequest(2);
    const std::shared_ptr<TBookingRecord> newer = LabelRequest(3);
    TShiftLog::Instance().Add(older);
    older->Report(TBookingOutcome::Booked, u"2 labels queued for P1"_s);
    TShiftLog::Instance().Add(newer);
    newer->Report(TBookingOutcome::Uncertain, u"May have been booked: check before booking again"_s);

    QVERIFY(fForm->OutcomesButton()->isVisible());
    QCOMPARE(fForm->OutcomesButton()->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(fForm->OutcomesButton(), Qt::LeftButton);
    TShiftOutcomesForm *list = fForm->ShiftOutcomes();
    QVERIFY(list->isVisible());
    QCOMPARE(fForm->Layers()->GetLayer(), task.data());
    QCOMPARE(QApplication::focusWidget(), field);
    // Over everything below the top bar.
    QCOMPARE(list->geometry().bottom(), fForm->height() - 1);
    QVERIFY(list->geometry().top() >= fForm->OutcomesButton()->geometry().bottom());
    QVERIFY(list->NoteLabel()->text().contains(u"memory only"_s));

    TShiftOutcomesModel *model = list->Model();
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->Record(0), newer);
    QCOMPARE(model->Record(1), older);
    QVERIFY2(TShiftOutcomesModel::Text(*newer).contains(u"Not checkable"_s), qPrintable(model->Text(*newer)));

    // Keys typed over the list are kept for the task.
    QTest::keyClicks(field, u"12"_s);
    QVERIFY(field->text().isEmpty());
    QCOMPARE(fForm->TypeAhead()->KeptKeys(), 2);

    // A check result changes its row in place.
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    newer->ReportCheck(TBookingCheck::Booked, u"Booked (checked with the server)"_s);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().first().value<QModelIndex>().row(), 0);
    QCOMPARE(model->rowCount(), 2);
    const QString row = model->data(model->index(0)).toString();
    QVERIFY2(row.contains(u"Check: \u2713 Booked (checked with the server)"_s), qPrintable(row));

    // The close button closes the list only; the task gets its keys.
    QTest::mouseClick(fForm->findChild<QPushButton *>(u"CloseButton"_s), Qt::LeftButton);
    QVERIFY(!list->isVisible());
    QCOMPARE(fForm->Layers()->GetLayer(), task.data());
    QTRY_COMPARE(field->text(), u"12"_s);

    // From the menu too; the button hides it again. Bounded.
    fForm->Layers()->RemoveAll();
    for (int i = 0; i < TShiftLog::kMaxRecords; ++i)
      TShiftLog::Instance().Add(LabelRequest(i + 10));
    QTest::mouseClick(fForm->OutcomesButton(), Qt::LeftButton);
    QVERIFY(list->isVisible());
    QCOMPARE(model->rowCount(), TShiftLog::kMaxRecords);
    QCOMPARE(model->Record(0)->Figures().index(), newer->Figures().index());
    QCOMPARE(std::get<TBookingRecord::TLabelRequest>(model->Record(0)->Figures()).Count, TShiftLog::kMaxRecords + 9);
    QTest::mouseClick(fForm->OutcomesButton(), Qt::LeftButton);
    QVERIFY(!list->isVisible());
    QVERIFY(fForm->isVisible());
    TShiftLog::Instance().Clear();
  }

  // An outcome that arrives after its task was closed shows on the menu's
  // status line until a task is opened after it.
  void outcomeAfterCloseOnTheMenu()
  {
    ToMenu();
    QTRY_VERIFY(!fForm->SessionLabel()->text().isEmpty());
    const QString session = fForm->SessionLabel()->text();
    const std::shared_ptr<TBookingRecord> record = LabelRequest(3);
    record->Report(TBookingOutcome::Booked, u"3 labels queued for P1"_s);
    TShiftLog::Instance().ReportUnseen(record);
    QCOMPARE(fForm->SessionLabel()->text(), session + u"\nLabel Printing: \u2713 3 labels queued for P1"_s);
    QVERIFY(fForm->SessionLabel()->isVisible());

    fForm->Layers()->Add(new TTaskScreen(fForm.get(), u"Picking List"_s));
    fForm->Layers()->RemoveAll();
    QTRY_COMPARE(fForm->SessionLabel()->text(), session);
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

  // A serial scanner's scan takes the way of a keyboard scan: whole, GS
  // intact, to the open task's field as one scanned entry.
  void serialScanReachesTheTask()
  {
    if (!TPtyPair::IsAvailable())
      QSKIP("socat is not installed");
    QTemporaryDir folder;
    TPtyPair pty(folder.path());
    QVERIFY(pty.Start());
    Config().SetScannerPort(pty.ScannerEnd());
    ToMenu();
    auto *task = new TTaskScreen(fForm.get(), u"Locate Stock"_s);
    auto *field = new QLineEdit(task->SubLayout);
    QList<TEntry> entries;
    TEditBehaviour::Attach(field)->OnKeyUp([&](QLineEdit *, const TEntry &entry) { entries << entry; });
    fForm->Layers()->Add(task);
    field->setFocus();
    auto *scanner = fForm->findChild<TSerialScanner *>();
    QVERIFY(scanner);
    QTRY_COMPARE(scanner->State(), TSerialScanner::TState::Open);

    QVERIFY(pty.Send("]C10105012345678900\x1d"
                     "10AB-YZ\r\n"));
    QTRY_COMPARE(entries.size(), 1);
    QCOMPARE(entries.at(0).Kind, TEntryKind::Scanned);
    QCOMPARE(entries.at(0).Text,
             u"]C10105012345678900\x1d"
             "10AB-YZ"_s);
    fForm->Layers()->RemoveAll();
    Config().SetScannerPort(QString());
    TUiQueue::Drain();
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
    const GuiTest::TInk ink = GuiTest::ReadInk(image, image.rect().adjusted(4, 6, -10, -6));
    const double contrast = GuiTest::Contrast(ink.Text, ink.Background);
    QVERIFY2(contrast >= 4.5, qPrintable(u"contrast %1"_s.arg(contrast)));
    QLabel reference(banner->text());
    reference.setStyleSheet(u"font-size: 20px; font-weight: bold; color: black; background: white;"_s);
    reference.adjustSize();
    const QImage plain = reference.grab().toImage();
    QVERIFY2(ink.Box.height() >= GuiTest::ReadInk(plain, plain.rect()).Box.height(),
             qPrintable(QString::number(ink.Box.height())));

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
