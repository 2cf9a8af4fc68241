// Scans typed while the terminal waits for the server: the whole app window
// with its tasks opened from the menu, a local server that answers late (or
// not at all: a dead spot), and keys typed the way the window system
// delivers a scanner's keys (to the focused widget, or to the window when
// nothing has the focus).
#include "faultserver.h"
#include "guitestmain.h"
#include "screenfixture.h"
#include "recordingserver.h"

#include "events/client.h"
#include "events/connectionstate.h"
#include "events/task.h"
#include "events/uiqueue.h"
#include "screens/orders/deliverpurchaseorderform.h"
#include "screens/orders/purchaseorderiteminfoform.h"
#include "screens/orders/purchaseorderitemform.h"
#include "screens/stock/locatestockform.h"
#include "screens/stock/locatestockitemform.h"
#include "screens/productinfoform.h"
#include "screens/stock/productlookupform.h"
#include "settings/config.h"
#include "shell/beeper.h"
#include "shell/layers.h"
#include "mainwindow/mainform.h"
#include "shell/messageform.h"
#include "shell/typeahead.h"
#include "web/webmobileclient.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <QUrlQuery>

#include <memory>

using namespace Qt::StringLiterals;
using GuiTest::Lookup;

namespace {

// Late enough that a whole scan is typed long before the answer.
constexpr int kLate = 300;

// Pack size 12, 10 packs ordered, 8 delivered: 36 units are one pack over.
const QByteArray kOrder =
  R"({"PURCHORDNO":5002,"Line":[{"COUNT":3,"PLUCODE":101,"DELIVERY":0,"DELIVERED":8,"PACKQTY":12,"QTY":10,)"
  R"("DESCR1":"Blue Pen","DESCR2":"Box"}]})";

QStringList Sent(const TRecordingServer &server)
{
  return GuiTest::RequestLines(server.Requests());
}

// A scan as the scanner sends it: the characters, then Enter, to whatever
// has the focus at that moment.
void Scan(const QString &text)
{
  QTest::keyClicks(nullptr, text);
  QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Return);
}

// Nothing is running and nothing is kept.
bool Idle(const TMainForm &form)
{
  return TTask::Outstanding() == 0 && TUiQueue::Pending() == 0 && !form.TypeAhead()->IsHolding();
}

}  // namespace

class TScanTypeAheadTest : public QObject
{
  Q_OBJECT

private:
  GuiTest::TCapture fCapture;
  std::unique_ptr<TRecordingServer> fServer;
  std::unique_ptr<TFaultServer> fFaultServer;  // a case with a dead spot
  std::unique_ptr<TMainForm> fWindow;

  template <class T> T *Task() const { return qobject_cast<T *>(fWindow->Layers()->GetLayer()); }

  static QLineEdit *Focused() { return qobject_cast<QLineEdit *>(QApplication::focusWidget()); }

  // Opens a task from the menu and waits for its first field to take the focus.
  void Open(void (TMainForm::*button)(), QLineEdit *(*field)(TMainForm &))
  {
    (fWindow.get()->*button)();
    QTRY_VERIFY(Focused() && Focused() == field(*fWindow));
    QTRY_VERIFY(Idle(*fWindow));
  }

private slots:
  void initTestCase() { TMainForm::SetGreetingDelay(1); }

  void init()
  {
    fServer = std::make_unique<TRecordingServer>();
    fServer->SetHandler([](const TRecordingServer::TRequest &r) {
      TRecordingServer::TReply reply = TRecordingServer::Status(404);
      if (r.Method == "GET" && r.Path == "/product")
        reply = TRecordingServer::Json(GuiTest::ProductJson({.Plu = 101, .StockCode = "SC"}));
      else if (r.Method == "GET" && r.Path == "/purchaseorder/5002")
        reply = TRecordingServer::Json(kOrder);
      else if (r.Method == "PUT")
        reply = TRecordingServer::Json("{}");
      reply.DelayMs = kLate;
      return reply;
    });
    GuiTest::ResetSettings(fServer->BaseURL());

    fWindow = std::make_unique<TMainForm>();
    fWindow->show();
    fWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(fWindow.get()));
    QTRY_VERIFY(fWindow->findChild<QPushButton *>(u"CloseButton"_s)->isVisible());
    TUiQueue::Drain();
    fCapture.Clear();
  }

  void cleanup()
  {
    QTRY_VERIFY_WITH_TIMEOUT(TTask::Outstanding() == 0, 10000);
    fWindow.reset();
    TUiQueue::Drain();
    QTRY_VERIFY_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount() == 0, 10000);
    TClient::SetFactory({});
    TClient::SetTimings({});
    TUiQueue::Drain();
    fFaultServer.reset();
    fServer.reset();
    QVERIFY2(fCapture.Reports.isEmpty(), qPrintable(fCapture.Reports.join(u'\n')));
  }

  // The report that started it all: the second code typed straight after the
  // first used to lose its first characters to the disabled field.
  void productLookupBackToBack()
  {
    Open(&TMainForm::ProductLookupButtonClick,
         [](TMainForm &w) { return static_cast<TProductLookupForm *>(w.Layers()->GetLayer())->CodeEdit(); });
    auto *form = Task<TProductLookupForm>();

    Scan(u"0012345001079"_s);
    Scan(u"0034567003594"_s);
    QVERIFY(fWindow->TypeAhead()->KeptKeys() > 0);  // the second scan waits

    QTRY_COMPARE_WITH_TIMEOUT(fServer->RequestCount(), 2, 10000);
    QTRY_VERIFY(Idle(*fWindow));
    QCOMPARE(Sent(*fServer), (QStringList{Lookup(u"0012345001079"_s), Lookup(u"0034567003594"_s)}));
    QCOMPARE(form->CodeEdit()->text(), u"0034567003594"_s);
    QVERIFY(qobject_cast<TProductInfoForm *>(form->Layers()->GetLayer()));
    QCOMPARE(fCapture.Sounds, (QList<TBeepType>{TBeepType::Good, TBeepType::Good}));
    // Ready for the next scan: focused, the last code selected.
    QCOMPARE(Focused(), form->CodeEdit());
    QCOMPARE(form->CodeEdit()->selectedText(), form->CodeEdit()->text());
  }

  // A GS1 scan kept while the lookup before it runs keeps its separator:
  // without it the lot would swallow the GTIN and nothing would be sent.
  void gs1ScanKeepsItsSeparator()
  {
    Open(&TMainForm::ProductLookupButtonClick,
         [](TMainForm &w) { return static_cast<TProductLookupForm *>(w.Layers()->GetLayer())->CodeEdit(); });

    Scan(u"0012345001079"_s);
    ScannerInput::TypeScan(nullptr, u"]C110AB"_s + QChar(0x1D) + u"0105012345678900"_s);
    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Return);
    QVERIFY(fWindow->TypeAhead()->KeptKeys() > 0);  // the second scan waits

    QTRY_COMPARE_WITH_TIMEOUT(fServer->RequestCount(), 2, 10000);
    QTRY_VERIFY(Idle(*fWindow));
    QCOMPARE(Sent(*fServer), (QStringList{Lookup(u"0012345001079"_s), Lookup(u"5012345678900"_s)}));
  }

  // Product, location and quantity scanned before the lookup has answered:
  // each goes to the field that asks for it, and one booking is made.
  void locateStockWholeChain()
  {
    Open(&TMainForm::LocateStockButtonClick,
         [](TMainForm &w) { return static_cast<TLocateStockForm *>(w.Layers()->GetLayer())->CodeEdit(); });

    Scan(u"4006381333931"_s);
    Scan(u"B-07"_s);
    Scan(u"3"_s);

    QTRY_COMPARE_WITH_TIMEOUT(fServer->RequestCount(), 2, 10000);
    QTRY_VERIFY(Idle(*fWindow));
    QCOMPARE(Sent(*fServer),
             (QStringList{Lookup(u"4006381333931"_s),
                          u"PUT /stocklocation [{\"Location\":\"B-07\",\"PLUCode\":101,\"Quantity\":3}]"_s}));
    // Back at an empty code field for the next product.
    auto *form = Task<TLocateStockForm>();
    QVERIFY(form->Layers()->IsEmpty());
    QCOMPARE(Focused(), form->CodeEdit());
  }

  // Keys never answer a question: a quantity typed while the over-delivery
  // question is up waits for the answer by touch and then goes, whole, to the
  // field that takes the focus after it (the unit quantity field after No).
  void questionWaitsForTouch()
  {
    Open(&TMainForm::DeliverPurchaseOrderButtonClick,
         [](TMainForm &w) { return static_cast<TDeliverPurchaseOrderForm *>(w.Layers()->GetLayer())->PONoEdit(); });
    auto *form = Task<TDeliverPurchaseOrderForm>();
    Scan(u"5002"_s);
    Scan(u"4006381333931"_s);  // the product, typed before the order has come
    QTRY_VERIFY_WITH_TIMEOUT(Idle(*fWindow) && qobject_cast<TPurchaseOrderItemForm *>(form->Layers()->GetLayer()),
                             10000);
    auto *item = qobject_cast<TPurchaseOrderItemForm *>(form->Layers()->GetLayer());
    QTRY_VERIFY(qobject_cast<TPurchaseOrderItemInfoForm *>(item->Layers()->GetLayer()));
    auto *info = qobject_cast<TPurchaseOrderItemInfoForm *>(item->Layers()->GetLayer());
    QTRY_COMPARE(Focused(), info->UnitQtyEdit());
    fServer->ClearRequests();

    Scan(u"36"_s);  // one pack over: the question
    QTRY_VERIFY(info->MsgForm() && info->MsgForm()->Body()->isVisible());
    Scan(u"6"_s);  // half a pack, typed while the question is up
    QTest::qWait(2 * kLate);
    QCOMPARE(fServer->RequestCount(), 0);  // Enter did not answer Yes
    QVERIFY(info->MsgForm());
    QVERIFY(fWindow->TypeAhead()->KeptKeys() > 0);

    info->MsgForm()->NoButtonClick();
    QTRY_COMPARE_WITH_TIMEOUT(fServer->RequestCount(), 1, 10000);
    QTRY_VERIFY(Idle(*fWindow));
    QCOMPARE(Sent(*fServer), QStringList{u"PUT /purchaseorder/5002/3 {\"Delivery\":0.5}"_s});
  }

  // Closing the task drops what was kept for it, and keys typed on the menu
  // reach no task opened later.
  void closeDropsKeptScans()
  {
    Open(&TMainForm::ProductLookupButtonClick,
         [](TMainForm &w) { return static_cast<TProductLookupForm *>(w.Layers()->GetLayer())->CodeEdit(); });

    Scan(u"1111"_s);
    Scan(u"2222"_s);  // kept behind the first lookup
    QVERIFY(fWindow->TypeAhead()->KeptKeys() > 0);
    fWindow->Button2Click();  // close: back to the menu
    QCOMPARE(fWindow->TypeAhead()->KeptKeys(), 0);
    Scan(u"3333"_s);  // on the menu: goes nowhere

    QTRY_VERIFY_WITH_TIMEOUT(TTask::Outstanding() == 0, 10000);
    fWindow->ProductLookupButtonClick();
    auto *form = Task<TProductLookupForm>();
    QTRY_COMPARE(Focused(), form->CodeEdit());
    QTest::qWait(2 * kLate);
    QCOMPARE(Sent(*fServer), QStringList{Lookup(u"1111"_s)});
    QCOMPARE(form->CodeEdit()->text(), QString());
  }

  // A dead spot: a product, its location and a quantity scanned while the
  // lookup gets no answer. The lookup gives up, the terminal goes offline
  // and the two scans kept behind it are dropped (the error says so); a scan
  // while offline is refused at once; the terminal probes and comes back by
  // itself; nothing kept is booked, not then and not later. In order: given
  // up, refused, probes, back, nothing late.
  void deadSpotBooksNothingLate()
  {
    fFaultServer = std::make_unique<TFaultServer>([](const TFaultServer::TRequest &r) {
      if (r.Method == "GET" && r.Path == "/product")
        return TRecordingServer::Json(GuiTest::ProductJson({.Plu = 101, .StockCode = "SC"}));
      return TRecordingServer::Json("{}");
    });
    TClient::SetFactory([url = fFaultServer->BaseURL()] {
      return std::make_shared<TWebMobileClient>(url, QString(), QString(), TWebClientTimeouts{1000, 1000, 1000});
    });
    TClient::TTimings timings;
    timings.ProbeIntervalMs = 50;
    timings.ShortLimits = {500, 500, 500, 1024, 500, 1000};
    TClient::SetTimings(timings);
    const auto sent = [this](const QByteArray &method, const QByteArray &path) {
      return fFaultServer->Count(TFaultServer::Matching(method, path));
    };
    Open(&TMainForm::LocateStockButtonClick,
         [](TMainForm &w) { return static_cast<TLocateStockForm *>(w.Layers()->GetLayer())->CodeEdit(); });
    auto *form = Task<TLocateStockForm>();
    QLabel *banner = fWindow->StatusBanner();
    const int probesBefore = TConnectionState::ProbesStarted();

    fFaultServer->SetFault(TFaultServer::TFault::Silent, {});
    Scan(u"4006381333931"_s);
    Scan(u"B-07"_s);
    Scan(u"3"_s);
    QVERIFY(fWindow->TypeAhead()->KeptKeys() > 0);

    // Given up: the lookup's error, the two kept scans dropped with it.
    QTRY_VERIFY_WITH_TIMEOUT(GuiTest::OverlayText(form->Layers()).contains(u"did not answer in time"_s), 15000);
    QVERIFY(TConnectionState::IsOffline());
    QVERIFY(banner->isVisible());
    QVERIFY2(GuiTest::OverlayText(form->Layers()).endsWith(u"\n2 scans typed meanwhile were dropped."_s),
             qPrintable(GuiTest::OverlayText(form->Layers())));
    QCOMPARE(fWindow->TypeAhead()->KeptKeys(), 0);
    QTRY_VERIFY(Idle(*fWindow));
    QCOMPARE(form->CodeEdit()->text(), u"4006381333931"_s);

    // Refused: a scan while offline is answered at once, and not sent.
    QTRY_COMPARE(Focused(), form->CodeEdit());
    Scan(u"4006381333931"_s);
    QTRY_COMPARE(GuiTest::OverlayText(form->Layers()),
                 u"No connection: nothing was sent. Scan again when the banner is gone."_s);
    QCOMPARE(sent("GET", "/product"), 1);

    // Probes, then back: the first probe answered ends it.
    QTRY_VERIFY_WITH_TIMEOUT(TConnectionState::ProbesStarted() > probesBefore, 10000);
    fFaultServer->ClearFault();
    QTRY_VERIFY_WITH_TIMEOUT(!banner->isVisible(), 15000);
    QTRY_VERIFY(Idle(*fWindow));
    QCOMPARE(fCapture.Sounds, (QList<TBeepType>{TBeepType::Bad, TBeepType::Bad, TBeepType::Bad, TBeepType::Notify}));
    QVERIFY(sent("GET", "/api/system") >= 1);

    // Nothing late: the location and quantity typed in the dead spot never
    // book, and the task is as it was (the code in its field, the refusal
    // on the stack until the next scan).
    QTRY_VERIFY(QThreadPool::globalInstance()->activeThreadCount() == 0);
    TUiQueue::Drain();
    QCOMPARE(sent("PUT", "/stocklocation"), 0);
    QCOMPARE(sent("GET", "/product"), 1);
    QCOMPARE(form->CodeEdit()->text(), u"4006381333931"_s);

    // The next scan goes, once.
    QTRY_COMPARE(Focused(), form->CodeEdit());
    Scan(u"4006381333931"_s);
    QTRY_VERIFY(qobject_cast<TLocateStockItemForm *>(form->Layers()->GetLayer()));
    QCOMPARE(sent("GET", "/product"), 2);
    QCOMPARE(sent("PUT", "/stocklocation"), 0);
  }

  // More waiting keys than the bound: the scan that does not fit is dropped
  // whole with a warning, the scans before it still go.
  void overflowDropsWholeScan()
  {
    Open(&TMainForm::ProductLookupButtonClick,
         [](TMainForm &w) { return static_cast<TProductLookupForm *>(w.Layers()->GetLayer())->CodeEdit(); });
    auto *form = Task<TProductLookupForm>();
    fWindow->TypeAhead()->SetMaxKeys(12);
    QStringList warnings;
    form->Layers()->OnChange([&warnings](TLayers *layers) {
      if (auto *message = qobject_cast<TMessageForm *>(layers->GetLayer());
          message && !message->Message().startsWith(u"Please"_s))
        warnings << message->Message();
    });

    Scan(u"1111"_s);
    Scan(u"22222"_s);      // 6 keys kept
    Scan(u"333333333"_s);  // does not fit: dropped up to its Enter
    Scan(u"44"_s);         // fits again: 9 keys

    QTRY_COMPARE_WITH_TIMEOUT(fServer->RequestCount(), 3, 10000);
    QTRY_VERIFY(Idle(*fWindow));
    QCOMPARE(Sent(*fServer), (QStringList{Lookup(u"1111"_s), Lookup(u"22222"_s), Lookup(u"44"_s)}));
    QCOMPARE(warnings, QStringList{TTypeAhead::kOverflowMessage});
    QVERIFY(fCapture.Sounds.contains(TBeepType::Bad));
    QCOMPARE(form->CodeEdit()->text(), u"44"_s);
    form->Layers()->OnChange({});
  }
};

TARNSCAN_GUI_TEST_MAIN(TScanTypeAheadTest)
#include "tst_scantypeahead.moc"
