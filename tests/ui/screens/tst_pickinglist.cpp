// The picking task: picking list screen, product scan screen, location and
// quantity cards, typed into like a scanner against a local recording server.
#include "events/client.h"
#include "events/connectionstate.h"
#include "events/events.h"
#include "events/uiqueue.h"
#include "guitestmain.h"
#include "session.h"
#include "screens/orders/pickinglistform.h"
#include "screens/orders/pickinglistitemform.h"
#include "screens/orders/pickinglistitemlocationform.h"
#include "screens/orders/pickinglistitemqtyform.h"
#include "screens/orders/orderledger.h"
#include "screens/orders/orderprogresslist.h"
#include "screens/orders/pickinglistnames.h"
#include "settings/config.h"
#include "shell/beeper.h"
#include "shell/layers.h"
#include "shell/messageform.h"
#include "shell/entry.h"
#include "shell/outcomeline.h"
#include "shop.h"
#include "web/webclienterror.h"
#include "web/webpickinglist.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QPointer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSet>
#include <QTest>
#include <QThread>
#include <QTreeView>
#include <QUrlQuery>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
using ScannerInput::Enter;
using ScannerInput::Settle;
using TReply = TRecordingServer::TReply;
Q_DECLARE_METATYPE(TReply)

namespace {

struct TLineSpec
{
  int PLUCode;
  const char *Qty;
  const char *Picked;
};

// Every PLU code put on a list in this run: the product scan screen fetches
// their names in the background (GET /product?code=<PLU>). The worker's own
// lookups in these tests never use one of them as their code.
QSet<int> &ListedPLUs()
{
  static QSet<int> listed;
  return listed;
}

QByteArray ListJson(int pickNo, const std::vector<TLineSpec> &lines)
{
  QByteArray out = R"({"Response":{"PICKNO":)" + QByteArray::number(pickNo) + R"(,"Line":[)";
  bool first = true;
  for (const TLineSpec &line : lines) {
    ListedPLUs().insert(line.PLUCode);
    if (!first)
      out += ',';
    first = false;
    out += R"({"PLUCode":)" + QByteArray::number(line.PLUCode) + R"(,"Qty":)" + line.Qty + R"(,"Picked":)" +
      line.Picked + '}';
  }
  return out + "]}}";
}

QByteArray ProductJson(int plu, const QByteArray &stockCode, const QByteArray &descr1, const QByteArray &descr2 = {},
                       const QByteArray &stockRows = {})
{
  return GuiTest::ProductJson({.Plu = plu,
                               .StockCode = stockCode,
                               .Descr1 = descr1,
                               .Descr2 = descr2,
                               .Prices = R"("SELLPRICE":1)",
                               .Stock = stockRows});
}

const QByteArray kAccepted = R"({"Result":{"Code":0,"Message":""}})";

}  // namespace

class TPickingListTest : public QObject
{
  Q_OBJECT

private:
  GuiTest::TCapture fCapture;
  GuiTest::TSession fSession{fCapture};
  TShop *fShop = nullptr;                 // kept by fSession
  GuiTest::TScreenHost *fHost = nullptr;  // kept by fSession
  QPointer<TPickingListForm> fForm;

  // --- the screens shown now ---------------------------------------------------

  TPickingListItemForm *Item() const
  {
    return fForm ? qobject_cast<TPickingListItemForm *>(fForm->Layers()->GetLayer()) : nullptr;
  }
  TPickingListItemLocationForm *Location() const
  {
    TPickingListItemForm *item = Item();
    return item ? qobject_cast<TPickingListItemLocationForm *>(item->Layers()->GetLayer()) : nullptr;
  }
  TPickingListItemQtyForm *Qty() const
  {
    TPickingListItemLocationForm *location = Location();
    return location ? qobject_cast<TPickingListItemQtyForm *>(location->Layers()->GetLayer()) : nullptr;
  }
  static QString OverlayText(const TScanForm *form) { return GuiTest::OverlayText(form ? form->Layers() : nullptr); }
  // The line's Picked as the list's ledger has it.
  TCurrency Picked(int index) const { return fForm->Ledger()->Total(index); }

  // What the worker sent: every request but the background fetches of the
  // names of the listed products.
  QStringList Requests() const
  {
    QStringList lines = fShop->Lines();
    lines.removeIf([](const QString &line) { return IsNameFetch(line); });
    return lines;
  }
  static bool IsNameFetch(const QString &line)
  {
    for (const int plu : ListedPLUs())
      if (line == GuiTest::Lookup(QString::number(plu)))
        return true;
    return false;
  }
  // The PLU codes whose names were fetched, in order.
  QList<int> NameFetches() const
  {
    QList<int> plus;
    for (const TRecordingServer::TRequest &request : fShop->Server().Requests()) {
      const QString line = GuiTest::RequestLine(request);
      if (IsNameFetch(line))
        plus << QUrlQuery(QString::fromUtf8(request.Query)).queryItemValue(u"code"_s).toInt();
    }
    return plus;
  }

  // --- a shop of our own, for the background fetches ----------------------------

  // Answers list 7 with `list`, a product lookup by its code from `products`
  // (a code not there: 404) and every write as accepted; `first`, when
  // given, is called with each request before it is answered (on a thread
  // of the server).
  using TProducts = QMap<QString, TReply>;
  void Serve(const QByteArray &list, const TProducts &products,
             std::function<void(const TRecordingServer::TRequest &)> first = {})
  {
    fShop->Server().SetHandler([list, products, first](const TRecordingServer::TRequest &r) {
      if (first)
        first(r);
      if (r.Method != "GET")
        return TRecordingServer::Json(kAccepted);
      if (r.Path == "/picking/7")
        return TRecordingServer::Json(list);
      const QString code = QUrlQuery(QString::fromUtf8(r.Query)).queryItemValue(u"code"_s, QUrl::FullyDecoded);
      return r.Path == "/product" ? products.value(code, TRecordingServer::Status(404)) : TRecordingServer::Status(404);
    });
  }
  static TReply Product(int plu, const QByteArray &stockCode, const QByteArray &descr1)
  {
    return TRecordingServer::Json(ProductJson(plu, stockCode, descr1));
  }
  // A list of `count` lines of one product each, PLU codes from `firstPlu`
  // on, each known to the server by its PLU code as "S<plu>" "Item <plu>".
  static std::pair<QByteArray, TProducts> Lines(int firstPlu, int count)
  {
    std::vector<TLineSpec> lines;
    TProducts products;
    for (int plu = firstPlu; plu < firstPlu + count; ++plu) {
      lines.push_back({plu, "1", "0"});
      products.insert(QString::number(plu),
                      Product(plu, "S" + QByteArray::number(plu), "Item " + QByteArray::number(plu)));
    }
    return {ListJson(7, lines), products};
  }
  // A name fetch: a product lookup by a listed PLU code.
  static bool IsNameFetch(const TRecordingServer::TRequest &r) { return IsNameFetch(GuiTest::RequestLine(r)); }
  // Waits (on the server's thread) until a request is waiting in the request
  // runner.
  static void WaitForWaitingRequest()
  {
    const QDeadlineTimer deadline(10000);
    while (TClient::Waiting() == 0 && !deadline.hasExpired())
      QThread::msleep(1);
  }

  // --- driving -----------------------------------------------------------------

  void Open()
  {
    fForm = fHost->Open(new TPickingListForm(fHost->Window()));
    QCOMPARE(fForm->Caption(), u"Picking List"_s);
  }

  // Number 7 -> product A100 (PLU 42) -> location B01: leaves the quantity
  // card open with the focus in its field.
  void OpenQuantityCard(const QByteArray &list)
  {
    fShop->SetRecord("/picking/7", list);
    fShop->SetProduct(u"A100"_s, ProductJson(42, "A100", "Blue Pen", "Pack of 10"));
    CHECKED(Open());
    CHECKED(Enter(fForm->PickNoEdit(), u"7"_s));
    QTRY_VERIFY(Item());
    CHECKED(Enter(Item()->CodeEdit(), u"A100"_s));
    QTRY_VERIFY(Location());
    CHECKED(Enter(Location()->LocationEdit(), u"B01"_s));
    QTRY_VERIFY(Qty());
    QTRY_COMPARE(QApplication::focusWidget(), Qty()->QuantityEdit());
  }

private slots:
  void initTestCase()
  {
    // Every case ends the way the close button ends a task: the stack is
    // emptied, and the picking list must go with it, not only with the window.
    fSession.AddStep(GuiTest::TSession::TStage::Closing, [this] {
      fSession.Host()->Layers()->RemoveAll();
      Settle();
      QVERIFY(!fForm);
    });
    fSession.AddStep(GuiTest::TSession::TStage::Stopped, [] { TBeeper::Instance().Stop(); });
  }

  void init()
  {
    fShop = fSession.Keep(std::make_unique<TShop>());
    fShop->SetWriteReply(TRecordingServer::Json(kAccepted));
    GuiTest::ResetSettings(fShop->BaseURL());
    fHost = fSession.Open();
    fHost->Show();
    Settle();
    fCapture.Clear();
  }

  void cleanup() { fSession.End(); }

  // --- where the user stands -------------------------------------------------------

  // With no card shown, the product scan screen lists the lines still to
  // pick, from the list and the lookups already made (no request of its
  // own), and after every recorded pick says what was picked and what is
  // left.
  void progressAfterPicks()
  {
    fShop->SetRecord("/picking/7", ListJson(7, {{42, "3", "0.5"}, {43, "1", "0"}, {44, "2", "2"}}));
    fShop->SetProduct(u"A100"_s, ProductJson(42, "A100", "Blue Pen", "Pack of 10"));
    CHECKED(Open());
    CHECKED(Enter(fForm->PickNoEdit(), u"7"_s));
    QTRY_VERIFY(Item() && Item()->Layers()->IsEmpty());
    TOrderProgressList *progress = Item()->Progress();
    QVERIFY(progress->isVisibleTo(fHost->Window()));
    QCOMPARE(progress->Caption(), u"2 lines to pick"_s);
    QCOMPARE(progress->RowTexts(), (QStringList{u"42: 0.5 / 3"_s, u"43: 0 / 1"_s}));

    CHECKED(Enter(Item()->CodeEdit(), u"A100"_s));
    QTRY_VERIFY(Location());
    QVERIFY(!progress->isVisibleTo(fHost->Window()));
    CHECKED(Enter(Location()->LocationEdit(), u"B01"_s));
    QTRY_VERIFY(Qty());
    CHECKED(Enter(Qty()->QuantityEdit(), u"1"_s));
    QTRY_VERIFY(Item() && Item()->Layers()->IsEmpty());
    Settle();
    QVERIFY(progress->isVisibleTo(fHost->Window()));
    QCOMPARE(progress->RowTexts(), (QStringList{u"A100 Blue Pen: 1.5 / 3"_s, u"43: 0 / 1"_s}));
    QCOMPARE(Item()->OutcomeLine()->text(), u"\u2713 Picked 1 \u00D7 A100 at B01 \u2014 2 lines to go"_s);

    // The rest of the line: it leaves the list.
    CHECKED(Enter(Item()->CodeEdit(), u"A100"_s));
    QTRY_VERIFY(Location());
    QVERIFY(!Item()->OutcomeLine()->HasOutcome());  // the next product's card ends it
    CHECKED(Enter(Location()->LocationEdit(), u"B01"_s));
    QTRY_VERIFY(Qty());
    CHECKED(Enter(Qty()->QuantityEdit(), u"1.5"_s));
    QTRY_VERIFY(Item() && Item()->Layers()->IsEmpty());
    Settle();
    QCOMPARE(progress->Caption(), u"1 line to pick"_s);
    QCOMPARE(progress->RowTexts(), QStringList{u"43: 0 / 1"_s});
    QCOMPARE(Item()->OutcomeLine()->text(), u"\u2713 Picked 1.5 \u00D7 A100 at B01 \u2014 1 line to go"_s);

    // Only the list, the lookups and the picks went to the server, besides
    // one name fetch of each listed product (none known by its PLU code).
    const QStringList requests = Requests();
    QCOMPARE(requests.size(), 5);
    QCOMPARE(NameFetches(), (QList<int>{42, 43}));
    QCOMPARE(requests.filter(u"GET /picking"_s).size(), 1);
  }

  // --- the names of the lines -------------------------------------------------------

  // The lines are named by their products' stock codes and descriptions,
  // fetched in the background by PLU code, each product once: a reply about
  // another product is discarded, an unknown product keeps its PLU code, a
  // failure shows nothing and pauses the fetching until the worker's next
  // lookup has been answered; the failed product is not asked for again.
  void namesInTheList()
  {
    Serve(ListJson(7, {{42, "3", "0"}, {43, "1", "0"}, {44, "2", "0"}, {45, "1", "0"}, {46, "2", "0"}, {42, "1", "0"}}),
          {{u"42"_s, Product(42, "A100", "Blue Pen")},
           {u"43"_s, Product(99, "Z900", "Not The One Asked For")},
           {u"45"_s, TRecordingServer::Status(500)},
           {u"46"_s, Product(46, "C300", "Red Pen")},
           {u"A100"_s, Product(42, "A100", "Blue Pen")}});
    CHECKED(Open());
    CHECKED(Enter(fForm->PickNoEdit(), u"7"_s));
    QTRY_VERIFY(Item());
    Settle();
    TOrderProgressList *progress = Item()->Progress();
    QCOMPARE(progress->RowTexts(),
             (QStringList{u"A100 Blue Pen: 0 / 3"_s, u"43: 0 / 1"_s, u"44: 0 / 2"_s, u"45: 0 / 1"_s, u"46: 0 / 2"_s,
                          u"A100 Blue Pen: 0 / 1"_s}));
    QCOMPARE(NameFetches(), (QList<int>{42, 43, 44, 45}));
    QVERIFY(Item()->Names()->Paused());
    QVERIFY(Item()->Layers()->IsEmpty());
    QCOMPARE(fCapture.Sounds, QList<TBeepType>{TBeepType::Good});  // the list's own

    // The worker's lookup is answered: the fetching goes on without 45.
    CHECKED(Enter(Item()->CodeEdit(), u"A100"_s));
    QTRY_VERIFY(Location());
    Settle();
    QCOMPARE(NameFetches(), (QList<int>{42, 43, 44, 45, 46}));
    QCOMPARE(Item()->StockCode(46), u"C300"_s);
    QCOMPARE(Item()->StockCode(43), u"43"_s);
    QVERIFY(!Item()->Names()->Paused());
  }

  // A fetch is never ahead of a worker's lookup by more than the one on the
  // wire, and never waits in the request runner beside another: a scan made
  // while a fetch is under way is looked up next.
  void namesNeverAheadOfTheWorker()
  {
    auto [list, products] = Lines(50, 10);
    products.insert(u"A100"_s, Product(50, "A100", "Blue Pen"));
    auto firstSeen = std::make_shared<std::atomic<bool>>(false);
    auto mostWaiting = std::make_shared<std::atomic<int>>(0);
    Serve(list, products, [firstSeen, mostWaiting](const TRecordingServer::TRequest &r) {
      if (!IsNameFetch(r))
        return;
      // Nothing else of the list waits for its turn meanwhile.
      mostWaiting->store(std::max(mostWaiting->load(), TClient::Waiting()));
      // The first fetch stays on the wire until the scan's lookup waits.
      if (!firstSeen->exchange(true))
        WaitForWaitingRequest();
    });
    CHECKED(Open());
    CHECKED(Enter(fForm->PickNoEdit(), u"7"_s));
    QTRY_VERIFY(Item());
    QTRY_COMPARE(NameFetches().size(), 1);
    CHECKED(Enter(Item()->CodeEdit(), u"A100"_s));
    QTRY_VERIFY(Location());
    Settle();

    const QStringList sent = fShop->Lines();
    QCOMPARE(sent.size(), 12);
    QCOMPARE(sent.indexOf(GuiTest::Lookup(u"A100"_s)), 2);  // the list, one fetch, the lookup
    QCOMPARE(NameFetches().size(), 10);
    QCOMPARE(mostWaiting->load(), 0);
  }

  // Closing the task ends the fetching: a fetch still waiting for its turn
  // sends nothing.
  void closingStopsTheFetches()
  {
    auto [list, products] = Lines(60, 10);
    products.insert(u"A100"_s, Product(60, "A100", "Blue Pen"));
    auto firstSeen = std::make_shared<std::atomic<bool>>(false);
    auto gate = std::make_shared<QSemaphore>();
    Serve(list, products, [firstSeen, gate](const TRecordingServer::TRequest &r) {
      if (IsNameFetch(r) && !firstSeen->exchange(true))
        WaitForWaitingRequest();
      if (r.Query.contains("code=A100"))
        gate->tryAcquire(1, 10000);  // the lookup stays on the wire
    });
    CHECKED(Open());
    CHECKED(Enter(fForm->PickNoEdit(), u"7"_s));
    QTRY_VERIFY(Item());
    QTRY_COMPARE(NameFetches().size(), 1);
    CHECKED(Enter(Item()->CodeEdit(), u"A100"_s));
    // The lookup is on the wire, the next fetch waits behind it.
    QTRY_COMPARE(fShop->Server().RequestCount(), 3);
    QTRY_COMPARE(TClient::Waiting(), 1);

    fHost->Layers()->RemoveAll();  // back to the menu
    TUiQueue::Drain();
    QVERIFY(!fForm);
    gate->release();
    Settle();
    QCOMPARE(NameFetches().size(), 1);
    QCOMPARE(fShop->Server().RequestCount(), 3);
  }

  // While the terminal is offline nothing is fetched; once it is back online
  // the fetching goes on.
  void namesWaitWhileOffline()
  {
    // No probe brings it back meanwhile: the test says when.
    const TClient::TTimings timings = TClient::Timings();
    TClient::TTimings noProbe = timings;
    noProbe.ProbeIntervalMs = 3600 * 1000;
    TClient::SetTimings(noProbe);
    const auto restore = qScopeGuard([timings] {
      TClient::SetTimings(timings);
      TConnectionState::Forget();
    });
    const auto [list, products] = Lines(70, 5);
    auto firstSeen = std::make_shared<std::atomic<bool>>(false);
    auto gate = std::make_shared<QSemaphore>();
    Serve(list, products, [firstSeen, gate](const TRecordingServer::TRequest &r) {
      if (IsNameFetch(r) && !firstSeen->exchange(true))
        gate->tryAcquire(1, 10000);
    });
    CHECKED(Open());
    CHECKED(Enter(fForm->PickNoEdit(), u"7"_s));
    QTRY_VERIFY(Item());
    QTRY_COMPARE(NameFetches().size(), 1);

    // A worker's request finds no connection while the first fetch is on the
    // wire.
    QVERIFY(TConnectionState::NoConnection(
      std::make_exception_ptr(EWebClientError(TWebClientErrorKind::Unreachable, 7, "Could not connect"))));
    gate->release();
    Settle();
    QCOMPARE(NameFetches().size(), 1);
    QVERIFY(Item()->Names()->Paused());
    QCOMPARE(Item()->Progress()->RowTexts().at(1), u"71: 0 / 1"_s);

    TConnectionState::Answered();  // what a probe's answer does
    Settle();
    QCOMPARE(NameFetches().size(), 5);
    QCOMPARE(Item()->Progress()->RowTexts().at(1), u"S71 Item 71: 0 / 1"_s);
  }

  // A long list: the first 200 lines to pick are named at once, the rest as
  // they come into view, one fetch at a time.
  void longListNamedAsItComesIntoView()
  {
    const auto [list, products] = Lines(1000, 300);
    auto mostWaiting = std::make_shared<std::atomic<int>>(0);
    Serve(list, products, [mostWaiting](const TRecordingServer::TRequest &r) {
      if (IsNameFetch(r))
        mostWaiting->store(std::max(mostWaiting->load(), TClient::Waiting()));
    });
    CHECKED(Open());
    CHECKED(Enter(fForm->PickNoEdit(), u"7"_s));
    QTRY_VERIFY(Item());
    Settle();
    TOrderProgressList *progress = Item()->Progress();
    QList<int> first200;
    for (int plu = 1000; plu < 1200; ++plu)
      first200 << plu;
    QList<int> fetched = NameFetches();
    std::sort(fetched.begin(), fetched.end());
    QCOMPARE(fetched, first200);
    QCOMPARE(progress->RowTexts().first(), u"S1000 Item 1000: 0 / 1"_s);
    QCOMPARE(progress->RowTexts().last(), u"1299: 0 / 1"_s);

    progress->View()->scrollToBottom();
    Settle();
    const std::optional<std::pair<int, int>> inView = progress->RowsInView();
    QVERIFY(inView);
    QCOMPARE(inView->second, 299);
    QVERIFY2(inView->first > 200, "the view shows 100 rows or more");
    QList<int> expected = first200;
    for (int row = inView->first; row <= inView->second; ++row)
      expected << 1000 + row;
    fetched = NameFetches();
    std::sort(fetched.begin(), fetched.end());
    QCOMPARE(fetched, expected);
    QCOMPARE(progress->RowTexts().last(), u"S1299 Item 1299: 0 / 1"_s);
    QCOMPARE(progress->RowTexts().at(200), u"1200: 0 / 1"_s);  // never in view
    QCOMPARE(mostWaiting->load(), 0);
  }

  // --- the whole flow ------------------------------------------------------------

  void pickEndToEnd()
  {
    fShop->SetRecord("/picking/7", ListJson(7, {{42, "3", "0.5"}, {43, "1", "0"}}));
    fShop->SetProduct(u"A100"_s,
                      ProductJson(42, "A100", "Blue Pen", "Pack of 10",
                                  R"({"BRANCHCODE":"B2","STOCKLEVEL":99},{"BRANCHCODE":"B1","STOCKLEVEL":12.5})"));
    CHECKED(Open());

    CHECKED(Enter(fForm->PickNoEdit(), u"007"_s));
    QTRY_VERIFY(Item());
    QCOMPARE(fForm->PickNoEdit()->text(), u"7"_s);
    QTRY_COMPARE(fForm->Layers()->Count(), 1);  // the busy overlay goes from under it
    QVERIFY(fForm->PickNoEdit()->isEnabled());

    CHECKED(Enter(Item()->CodeEdit(), u"a100"_s));
    QCOMPARE(Item()->CodeEdit()->text(), u"A100"_s);
    QTRY_VERIFY(Location());
    QCOMPARE(Location()->StockCodeLabel()->text(), u"A100"_s);
    QCOMPARE(Location()->Descr1Label()->text(), u"Blue Pen"_s);
    QCOMPARE(Location()->Descr2Label()->text(), u"Pack of 10"_s);
    QCOMPARE(Location()->TotalQuantityLabel()->text(), u"3"_s);
    QCOMPARE(Location()->PickedLabel()->text(), u"0.5"_s);
    QCOMPARE(Location()->StockLevelLabel()->text(), u"12.5"_s);
    QTRY_COMPARE(Item()->Layers()->Count(), 1);  // the busy overlay goes from under the card

    CHECKED(Enter(Location()->LocationEdit(), u"b01"_s));
    QTRY_VERIFY(Qty());
    QCOMPARE(Qty()->Location(), u"B01"_s);
    QCOMPARE(Qty()->QuantityEdit()->text(), u"1"_s);

    CHECKED(Enter(Qty()->QuantityEdit(), u"2"_s));
    // Back to an empty code field on the product scan screen.
    QTRY_VERIFY(Item() && Item()->Layers()->IsEmpty());
    QCOMPARE(Item()->CodeEdit()->text(), QString());
    QTRY_COMPARE(QApplication::focusWidget(), Item()->CodeEdit());
    QCOMPARE(Picked(0), TCurrency::FromText(u"2.5"_s, QLocale::c()));
    QCOMPARE(fForm->Layers()->Count(), 1);  // line 43 is still open: no "All Picked"

    QCOMPARE(Requests(),
             QStringList({u"GET /picking/7?embed=line"_s, u"GET /product?code=A100&embed=stock,barcode,reordercode"_s,
                          uR"(PUT /picking/7/42 {"Picked":2,"Location":"B01"})"_s}));
    Settle();
    // List arrived, product matched, quantity card opened; the recording itself is silent.
    QCOMPARE(fCapture.Sounds, QList<TBeepType>({TBeepType::Good, TBeepType::Good, TBeepType::Good}));
  }

  // The last missing quantity: "All Picked" over an empty lower region, focus
  // in the number field. The product scan screen's own finished handling runs
  // after the picking list screen's and queues its steps behind the release
  // of the product scan screen, so they find nothing left to do.
  void allPickedReleasesInOrder()
  {
    CHECKED(OpenQuantityCard(ListJson(7, {{42, "2", "0"}, {43, "1", "4"}})));

    QStringList log;
    QStringList focus;
    const auto watch = [&log](QObject *object, const QString &name) {
      connect(object, &QObject::destroyed, qApp, [&log, name] { log << u"released "_s + name; });
    };
    watch(Item(), u"product scan screen"_s);
    watch(Location(), u"location card"_s);
    watch(Qty(), u"quantity card"_s);
    connect(Item()->CodeEdit(), &QLineEdit::textChanged, qApp, [&log](const QString &text) {
      if (text.isEmpty())
        log << u"code field emptied"_s;
    });
    const QMetaObject::Connection focusWatch =
      connect(qApp, &QApplication::focusChanged, qApp, [&focus](QWidget *, QWidget *now) {
        if (now)
          focus << now->objectName();
      });

    CHECKED(Enter(Qty()->QuantityEdit(), u"2"_s));
    QTRY_COMPARE(OverlayText(fForm), u"All Picked"_s);
    QTRY_COMPARE(QApplication::focusWidget(), fForm->PickNoEdit());
    Settle();
    disconnect(focusWatch);

    // The product scan screen's finished handler ran after the picking list
    // screen's (which queued its release) and before that release.
    QCOMPARE(log,
             QStringList({u"code field emptied"_s, u"released product scan screen"_s, u"released location card"_s,
                          u"released quantity card"_s}));
    // Its queued focus request found nothing: the focus only ever went to
    // the number field.
    QVERIFY(!focus.isEmpty());
    QCOMPARE(focus, QStringList(focus.size(), u"PickNoEdit"_s));
    QCOMPARE(fForm->Layers()->Count(), 1);
    QVERIFY(!fForm->findChild<TPickingListItemForm *>());
    QCOMPARE(fCapture.Sounds.last(), TBeepType::Good);  // the information overlay's own sound
  }

  // --- number entry ----------------------------------------------------------------

  void pickNumber_data()
  {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("warning");  // overlay text; empty: none
    QTest::addColumn<QString>("request");  // the fetch sent; empty: none
    QTest::addColumn<QString>("shown");    // the field afterwards

    const QString invalid = u"Invalid Picking List Number"_s;
    QTest::newRow("empty") << u""_s << invalid << QString() << QString();
    QTest::newRow("letters") << u"abc"_s << invalid << QString() << u"abc"_s;
    QTest::newRow("trailing letter") << u"12a"_s << invalid << QString() << u"12a"_s;
    QTest::newRow("beyond 32 bits") << u"2147483648"_s << invalid << QString() << u"2147483648"_s;
    QTest::newRow("fraction") << u"7.5"_s << invalid << QString() << u"7.5"_s;
    QTest::newRow("zero") << u"0"_s << QString() << QString() << u"0"_s;
    QTest::newRow("zeros") << u"000"_s << QString() << QString() << u"000"_s;
    QTest::newRow("negative") << u"-7"_s << QString() << u"GET /picking/-7?embed=line"_s << u"-7"_s;
    QTest::newRow("leading zeros") << u"007"_s << QString() << u"GET /picking/7?embed=line"_s << u"7"_s;
    QTest::newRow("largest") << u"2147483647"_s << QString() << u"GET /picking/2147483647?embed=line"_s
                             << u"2147483647"_s;
  }

  void pickNumber()
  {
    QFETCH(QString, typed);
    QFETCH(QString, warning);
    QFETCH(QString, request);
    QFETCH(QString, shown);

    CHECKED(Open());
    CHECKED(Enter(fForm->PickNoEdit(), typed));
    if (!request.isEmpty()) {
      // Unknown to the server: the not-found overlay, focus back in the field.
      QTRY_COMPARE(OverlayText(fForm), u"Not Found"_s);
      QCOMPARE(Requests(), QStringList{request});
    } else {
      Settle();
      QCOMPARE(OverlayText(fForm), warning);
      QCOMPARE(fForm->Layers()->Count(), warning.isEmpty() ? 0 : 1);
    }
    QTRY_COMPARE(QApplication::focusWidget(), fForm->PickNoEdit());
    QCOMPARE(fForm->PickNoEdit()->text(), shown);

    if (request.isEmpty()) {
      // Nothing was sent: the next valid number is the first request.
      fForm->PickNoEdit()->selectAll();
      CHECKED(Enter(fForm->PickNoEdit(), u"5"_s));
      QTRY_COMPARE(OverlayText(fForm), u"Not Found"_s);
      QCOMPARE(Requests(), QStringList{u"GET /picking/5?embed=line"_s});
    }
  }

  void keysOtherThanEnterNeverSubmit()
  {
    CHECKED(Open());
    QTest::keyClicks(fForm->PickNoEdit(), u"7"_s);
    QTest::keyClick(fForm->PickNoEdit(), Qt::Key_Tab);
    QTest::keyClick(fForm->PickNoEdit(), Qt::Key_Escape);
    QTest::keyClick(fForm->PickNoEdit(), Qt::Key_Space);
    Settle();
    QCOMPARE(fShop->Server().RequestCount(), 0);
    QVERIFY(fForm->Layers()->IsEmpty());
  }

  void fetchFailureShowsTheErrorAfterTheBusyOverlay()
  {
    fShop->QueueRead(TRecordingServer::Status(500));
    CHECKED(Open());
    CHECKED(Enter(fForm->PickNoEdit(), u"7"_s));
    QTRY_VERIFY(!OverlayText(fForm).isEmpty() && OverlayText(fForm) != u"Please Wait..."_s);
    Settle();
    QCOMPARE(fForm->Layers()->Count(), 1);  // only the error overlay
    QVERIFY(fForm->PickNoEdit()->isEnabled());
    QCOMPARE(QApplication::focusWidget(), fForm->PickNoEdit());
    QVERIFY(!fForm->PickingListEvent());
  }

  // A new number while a list is open releases the product scan screen before
  // the new list is asked for.
  void newNumberReplacesTheList()
  {
    CHECKED(OpenQuantityCard(ListJson(7, {{42, "2", "0"}})));
    QPointer<TPickingListItemForm> item = Item();
    std::weak_ptr<const IPickingListEvent> oldList = fForm->PickingListEvent();

    fForm->PickNoEdit()->setFocus();
    CHECKED(Enter(fForm->PickNoEdit(), u"8"_s));
    QTRY_COMPARE(OverlayText(fForm), u"Not Found"_s);
    // The not-found overlay comes before the busy end: the busy overlay
    // under it goes once that has been handled.
    Settle();
    QVERIFY(!item);
    QCOMPARE(fForm->Layers()->Count(), 1);
    // The old list stays the list of the screen until a new one arrives.
    QVERIFY(!oldList.expired());

    fShop->SetRecord("/picking/9", ListJson(9, {{43, "1", "0"}}));
    fForm->PickNoEdit()->selectAll();
    CHECKED(Enter(fForm->PickNoEdit(), u"9"_s));
    QTRY_VERIFY(Item());
    QCOMPARE(fForm->PickingListEvent()->Value().PickNo, 9);
    Settle();
    QVERIFY(oldList.expired());
  }

  // --- product matching ---------------------------------------------------------------

  void matching_data()
  {
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QByteArray>("product");  // reply to the lookup of A100; empty: 404
    QTest::addColumn<QString>("total");       // the location card's figures; empty: no card
    QTest::addColumn<QString>("picked");
    QTest::addColumn<QString>("overlay");  // otherwise the overlay's text

    const QByteArray pen = ProductJson(42, "A100", "Blue Pen");
    QTest::newRow("on the list") << ListJson(7, {{41, "1", "0"}, {42, "3", "1"}}) << pen << u"3"_s << u"1"_s
                                 << QString();
    QTest::newRow("first of two lines, already picked")
      << ListJson(7, {{42, "2", "2"}, {42, "5", "0"}}) << pen << u"2"_s << u"2"_s << QString();
    QTest::newRow("picked beyond the quantity")
      << ListJson(7, {{42, "2", "3"}}) << pen << u"2"_s << u"3"_s << QString();
    QTest::newRow("not on the list") << ListJson(7, {{41, "1", "0"}}) << pen << QString() << QString()
                                     << u"A100 Blue Pen Is Not On This Picking List"_s;
    QTest::newRow("list without lines") << ListJson(7, {}) << pen << QString() << QString()
                                        << u"A100 Blue Pen Is Not On This Picking List"_s;
    QTest::newRow("unknown product") << ListJson(7, {{42, "1", "0"}}) << QByteArray() << QString() << QString()
                                     << u"Not Found"_s;
  }

  void matching()
  {
    QFETCH(QByteArray, list);
    QFETCH(QByteArray, product);
    QFETCH(QString, total);
    QFETCH(QString, picked);
    QFETCH(QString, overlay);
    fShop->SetRecord("/picking/7", list);
    if (!product.isEmpty())
      fShop->SetProduct(u"A100"_s, product);
    CHECKED(Open());
    CHECKED(Enter(fForm->PickNoEdit(), u"7"_s));
    QTRY_VERIFY(Item());
    CHECKED(Enter(Item()->CodeEdit(), u"A100"_s));
    if (!total.isEmpty()) {
      QTRY_VERIFY(Location());
      QCOMPARE(Location()->TotalQuantityLabel()->text(), total);
      QCOMPARE(Location()->PickedLabel()->text(), picked);
      QTRY_COMPARE(QApplication::focusWidget(), Location()->LocationEdit());
    } else {
      QTRY_COMPARE(OverlayText(Item()), overlay);
      Settle();
      QCOMPARE(Item()->Layers()->Count(), 1);
      QTRY_COMPARE(QApplication::focusWidget(), Item()->CodeEdit());
      QCOMPARE(Item()->CodeEdit()->text(), u"A100"_s);
    }
  }

  void emptyCodeSendsNothing()
  {
    fShop->SetRecord("/picking/7", ListJson(7, {{42, "1", "0"}}));
    CHECKED(Open());
    CHECKED(Enter(fForm->PickNoEdit(), u"7"_s));
    QTRY_VERIFY(Item());
    CHECKED(Enter(Item()->CodeEdit(), u""_s));
    Settle();
    QCOMPARE(Requests().size(), 1);
    QVERIFY(Item()->Layers()->IsEmpty());
    QCOMPARE(QApplication::focusWidget(), Item()->CodeEdit());
  }

  void lookupFailureShowsTheError()
  {
    fShop->SetRecord("/picking/7", ListJson(7, {{42, "1", "0"}}));
    CHECKED(Open());
    CHECKED(Enter(fForm->PickNoEdit(), u"7"_s));
    QTRY_VERIFY(Item());
    fShop->QueueRead(TRecordingServer::Status(503));
    CHECKED(Enter(Item()->CodeEdit(), u"A100"_s));
    QTRY_VERIFY(!OverlayText(Item()).isEmpty() && OverlayText(Item()) != u"Please Wait..."_s);
    Settle();
    QCOMPARE(Item()->Layers()->Count(), 1);  // only the error overlay
    QVERIFY(Item()->CodeEdit()->isEnabled());
    QCOMPARE(Item()->CodeEdit()->text(), u"A100"_s);
    QCOMPARE(QApplication::focusWidget(), Item()->CodeEdit());
    QCOMPARE(fForm->Layers()->Count(), 1);
  }

  // Busy and finished events that are not this task's change nothing.
  void foreignEventsChangeNothing()
  {
    fShop->SetRecord("/picking/7", ListJson(7, {{42, "1", "0"}}));
    CHECKED(Open());
    QObject stranger;
    Bus().Post<IFinishedEvent>(std::make_shared<TFinishedEvent>(&stranger));  // no list yet
    Bus().Post<IBusyEvent>(std::make_shared<TBusyEvent>(&stranger, true));
    Settle();
    QVERIFY(fForm->Layers()->IsEmpty());
    QVERIFY(fForm->PickNoEdit()->isEnabled());

    CHECKED(Enter(fForm->PickNoEdit(), u"7"_s));
    QTRY_VERIFY(Item());
    Bus().Post<IBusyEvent>(std::make_shared<TBusyEvent>(&stranger, true));
    Bus().Post<IErrorEvent>(std::make_shared<TErrorEvent>(&stranger, u"not mine"_s));
    Bus().Post<INotFoundEvent>(std::make_shared<TNotFoundEvent>(&stranger));
    Settle();
    QCOMPARE(fForm->Layers()->Count(), 1);
    QVERIFY(Item()->Layers()->IsEmpty());
    QVERIFY(Item()->CodeEdit()->isEnabled());
  }

  // --- the previous location ---------------------------------------------------------

  // The location card offers the location of the list's previous recorded
  // pick, selected: a typed Enter accepts it, a scan replaces it, and an
  // Enter that a scan brought without any text of its own (a scanner's extra
  // Enter after the product code) is ignored.
  void previousLocation_data()
  {
    QTest::addColumn<int>("entry");         // 0: keys typed (null: Enter only), 1: a scanned entry fed to the card
    QTest::addColumn<QString>("text");      // what is typed or scanned
    QTest::addColumn<QString>("location");  // the quantity card's location; empty: no quantity card
    QTest::newRow("typed Enter accepts it") << 0 << QString() << u"B01"_s;
    QTest::newRow("typed location replaces it") << 0 << u"c02"_s << u"C02"_s;
    QTest::newRow("scanned location replaces it") << 1 << u"C03"_s << u"C03"_s;
    QTest::newRow("scanned empty Enter is ignored") << 1 << QString() << QString();
  }

  void previousLocation()
  {
    QFETCH(int, entry);
    QFETCH(QString, text);
    QFETCH(QString, location);
    CHECKED(OpenQuantityCard(ListJson(7, {{42, "10", "0"}})));
    QCOMPARE(Qty()->Location(), u"B01"_s);
    CHECKED(Enter(Qty()->QuantityEdit(), u"2"_s));
    QTRY_VERIFY(Item() && Item()->Layers()->IsEmpty());
    QCOMPARE(Item()->PreviousLocation(), u"B01"_s);

    CHECKED(Enter(Item()->CodeEdit(), u"A100"_s));
    QTRY_VERIFY(Location());
    QLineEdit *edit = Location()->LocationEdit();
    QCOMPARE(edit->text(), u"B01"_s);
    QTRY_COMPARE(QApplication::focusWidget(), edit);
    QTRY_COMPARE(edit->selectedText(), u"B01"_s);

    if (entry == 0)
      CHECKED(Enter(edit, text));
    else
      Location()->EnterLocation({text, TEntryKind::Scanned});
    Settle();
    if (location.isEmpty()) {
      QVERIFY(!Qty());
      QVERIFY(Location()->Layers()->IsEmpty());  // no warning either
      QCOMPARE(edit->text(), u"B01"_s);
      QTRY_COMPARE(QApplication::focusWidget(), edit);
      QCOMPARE(edit->selectedText(), u"B01"_s);
      // A typed Enter still accepts it.
      CHECKED(Enter(edit, QString()));
      location = u"B01"_s;
    }
    QTRY_VERIFY(Qty());
    QCOMPARE(Qty()->Location(), location);
  }

  // The first card of a list has nothing to offer, and a refused pick
  // offers nothing: only a recorded pick's location counts.
  void onlyARecordedPickIsOffered()
  {
    fShop->SetRecord("/picking/7", ListJson(7, {{42, "10", "0"}}));
    fShop->SetProduct(u"A100"_s, ProductJson(42, "A100", "Blue Pen"));
    CHECKED(Open());
    CHECKED(Enter(fForm->PickNoEdit(), u"7"_s));
    QTRY_VERIFY(Item());
    CHECKED(Enter(Item()->CodeEdit(), u"A100"_s));
    QTRY_VERIFY(Location());
    QVERIFY(Location()->LocationEdit()->text().isEmpty());
    CHECKED(Enter(Location()->LocationEdit(), u"B01"_s));
    QTRY_VERIFY(Qty());

    fShop->QueueWrite(TRecordingServer::Json(R"({"Result":{"Code":3,"Message":"Line 42 is closed"}})"));
    CHECKED(Enter(Qty()->QuantityEdit(), u"2"_s));
    QTRY_COMPARE(OverlayText(Qty()), u"Line 42 is closed"_s);
    Settle();
    QVERIFY(Item()->PreviousLocation().isEmpty());

    QTest::keyClick(Qty()->QuantityEdit(), Qt::Key_Return);  // again: recorded
    QTRY_VERIFY(Item() && Item()->Layers()->IsEmpty());
    QCOMPARE(Item()->PreviousLocation(), u"B01"_s);
  }

  // --- the location card ------------------------------------------------------------

  void locationMask()
  {
    Config().SetLocationMask(u"^[A-Z][0-9]{2}$"_s);
    fShop->SetRecord("/picking/7", ListJson(7, {{42, "2", "0"}}));
    fShop->SetProduct(u"A100"_s, ProductJson(42, "A100", "Blue Pen"));
    CHECKED(Open());
    CHECKED(Enter(fForm->PickNoEdit(), u"7"_s));
    QTRY_VERIFY(Item());
    CHECKED(Enter(Item()->CodeEdit(), u"A100"_s));
    QTRY_VERIFY(Location());
    // No stock row for the branch: level 0.
    QCOMPARE(Location()->StockLevelLabel()->text(), u"0"_s);

    CHECKED(Enter(Location()->LocationEdit(), u"B1"_s));
    QTRY_COMPARE(OverlayText(Location()), u"Invalid Location"_s);
    QTRY_COMPARE(QApplication::focusWidget(), Location()->LocationEdit());
    QVERIFY(!Qty());
    Location()->LocationEdit()->selectAll();  // the field kept the focus and its text
    CHECKED(Enter(Location()->LocationEdit(), u"B12"_s));
    QTRY_VERIFY(Qty());
    QCOMPARE(Qty()->Location(), u"B12"_s);
  }

  void emptyLocationWithoutMask()
  {
    CHECKED(Open());
    fShop->SetRecord("/picking/7", ListJson(7, {{42, "5", "0"}}));
    fShop->SetProduct(u"A100"_s, ProductJson(42, "A100", "Blue Pen"));
    CHECKED(Enter(fForm->PickNoEdit(), u"7"_s));
    QTRY_VERIFY(Item());
    CHECKED(Enter(Item()->CodeEdit(), u"A100"_s));
    QTRY_VERIFY(Location());
    CHECKED(Enter(Location()->LocationEdit(), u""_s));
    QTRY_VERIFY(Qty());
    CHECKED(Enter(Qty()->QuantityEdit(), u"1"_s));
    QTRY_VERIFY(Item() && Item()->Layers()->IsEmpty());
    QCOMPARE(fShop->Server().LastRequest().Body, QByteArray(R"({"Picked":1,"Location":""})"));
  }

  // --- quantities -------------------------------------------------------------------

  void quantity_data()
  {
    QTest::addColumn<int>("maxQuantity");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("recorded");  // "Picked" sent; empty: nothing sent
    QTest::addColumn<QString>("nextCode");  // product looked up next; empty: none
    QTest::addColumn<QString>("warning");

    QTest::newRow("at the limit") << 20 << u"20"_s << u"20"_s << QString() << QString();
    QTest::newRow("above the limit") << 20 << u"21"_s << QString() << QString() << u"Quantity Above Maximum 20"_s;
    QTest::newRow("typed code") << 20 << u"12345678"_s << u"1"_s << u"12345678"_s << QString();
    QTest::newRow("no limit") << 0 << u"123456"_s << u"123456"_s << QString() << QString();
    QTest::newRow("fraction above the limit")
      << 5 << u"12.7"_s << QString() << QString() << u"Quantity Above Maximum 5"_s;
    QTest::newRow("negative") << 20 << u"-2"_s << u"-2"_s << QString() << QString();
    QTest::newRow("half") << 20 << u"0.5"_s << u"0.5"_s << QString() << QString();
    // A scanned EAN-13 and a code with leading zeros are looked up as typed.
    QTest::newRow("EAN-13") << 20 << u"4006381333931"_s << u"1"_s << u"4006381333931"_s << QString();
    QTest::newRow("leading zeros") << 20 << u"000123456"_s << u"1"_s << u"000123456"_s << QString();
    QTest::newRow("beyond 32 bits") << 20 << u"9876543210123"_s << u"1"_s << u"9876543210123"_s << QString();
    QTest::newRow("zero") << 20 << u"0"_s << QString() << QString() << QString();
    QTest::newRow("not a number") << 20 << u"abc"_s << QString() << QString() << u"Invalid Quantity"_s;
    QTest::newRow("empty") << 20 << u""_s << QString() << QString() << u"Invalid Quantity"_s;
  }

  void quantity()
  {
    QFETCH(int, maxQuantity);
    QFETCH(QString, typed);
    QFETCH(QString, recorded);
    QFETCH(QString, nextCode);
    QFETCH(QString, warning);

    Config().SetMaxQuantity(maxQuantity);
    CHECKED(OpenQuantityCard(ListJson(7, {{42, "1000000000", "0"}})));
    fShop->Server().ClearRequests();
    const std::shared_ptr<TOrderLedger> ledger = fForm->Ledger();

    QPointer<TPickingListItemQtyForm> card = Qty();
    CHECKED(Enter(card->QuantityEdit(), typed));
    if (recorded.isEmpty()) {
      Settle();
      QCOMPARE(OverlayText(card), warning);
      QTRY_COMPARE(QApplication::focusWidget(), card->QuantityEdit());
      QVERIFY(Requests().isEmpty());
      QCOMPARE(ledger->Total(0), TCurrency());
      return;
    }

    QStringList expected{uR"(PUT /picking/7/42 {"Picked":)"_s + recorded + uR"(,"Location":"B01"})"_s};
    if (nextCode.isEmpty()) {
      QTRY_VERIFY(Item() && Item()->Layers()->IsEmpty() && Item()->CodeEdit()->text().isEmpty());
    } else {
      // The next product is looked up as if it had been scanned (unknown here).
      expected << u"GET /product?code="_s + nextCode + u"&embed=stock,barcode,reordercode"_s;
      QTRY_COMPARE(OverlayText(Item()), u"Not Found"_s);
      QCOMPARE(Item()->CodeEdit()->text(), nextCode);
    }
    Settle();
    QVERIFY(!card);
    QCOMPARE(Requests(), expected);
    QCOMPARE(ledger->Total(0), TCurrency::FromText(recorded, QLocale::c()));
  }

  // A scanned code shows "1" in the field while the line is recorded.
  void scannedCodeShowsOne()
  {
    Config().SetMaxQuantity(20);
    CHECKED(OpenQuantityCard(ListJson(7, {{42, "5", "0"}})));
    fShop->SetWriteDelay(300);
    QPointer<TPickingListItemQtyForm> card = Qty();
    CHECKED(Enter(card->QuantityEdit(), u"4006381333931"_s));
    QTRY_COMPARE(card->QuantityEdit()->text(), u"1"_s);
    QTRY_VERIFY(!card);
  }

  // The server refuses the pick: its message is shown on the quantity card,
  // Picked and the labels stay, and Enter again retries.
  void refusedPick_data()
  {
    QTest::addColumn<TReply>("reply");
    QTest::addColumn<QString>("message");  // empty: any text
    QTest::newRow("refused") << TRecordingServer::Json(R"({"Result":{"Code":3,"Message":"Line 42 is closed"}})")
                             << u"Line 42 is closed"_s;
    QTest::newRow("HTTP failure") << TRecordingServer::Status(500) << QString();
  }

  void refusedPick()
  {
    QFETCH(TReply, reply);
    QFETCH(QString, message);
    CHECKED(OpenQuantityCard(ListJson(7, {{42, "2", "0"}, {43, "1", "0"}})));
    fShop->QueueWrite(reply);
    QPointer<TPickingListItemQtyForm> card = Qty();
    CHECKED(Enter(card->QuantityEdit(), u"2"_s));
    QTRY_VERIFY(!OverlayText(card).isEmpty() && OverlayText(card) != u"Please Wait..."_s);
    if (!message.isEmpty())
      QCOMPARE(OverlayText(card), message);
    Settle();
    QVERIFY(card);
    QCOMPARE(Qty(), card.data());
    QCOMPARE(Picked(0), TCurrency());
    QCOMPARE(Location()->PickedLabel()->text(), u"0"_s);

    // Enter again: the overlay goes first, then the recording succeeds.
    QCOMPARE(QApplication::focusWidget(), card->QuantityEdit());
    QTest::keyClick(card->QuantityEdit(), Qt::Key_Return);
    QTRY_VERIFY(!card);
    QCOMPARE(Picked(0), TCurrency::FromInt(2));
    QCOMPARE(Requests().size(), 4);
  }

  // Enter again while a recording runs, at once and while the server is still
  // busy with it, records nothing more: one entry picks the line once.
  void secondEnterPicksOnce()
  {
    CHECKED(OpenQuantityCard(ListJson(7, {{42, "10", "0"}, {43, "1", "0"}})));
    fShop->SetWriteDelay(300);
    QPointer<TPickingListItemQtyForm> card = Qty();
    QLineEdit *edit = card->QuantityEdit();
    CHECKED(Enter(edit, u"2"_s));
    QTest::keyClick(edit, Qt::Key_Return);  // before the first Enter is handled
    QTRY_COMPARE(Requests().size(), 3);
    QVERIFY(edit->isReadOnly());
    QCOMPARE(QApplication::focusWidget(), edit);  // nothing typed goes elsewhere
    QTest::keyClick(edit, Qt::Key_Return);        // while the recording is on the wire
    Settle();
    QVERIFY(!card);
    QCOMPARE(Requests().size(), 3);
    QCOMPARE(Requests().at(2), uR"(PUT /picking/7/42 {"Picked":2,"Location":"B01"})"_s);
    QCOMPARE(Picked(0), TCurrency::FromInt(2));
    QVERIFY(Item() && Item()->Layers()->IsEmpty());
  }

  // The picking list outlives its screens while a recording of one of its
  // lines is still on the wire, so the recording never writes to freed memory.
  void closingDuringARecording()
  {
    CHECKED(OpenQuantityCard(ListJson(7, {{42, "10", "0"}})));
    fShop->SetWriteDelay(400);
    std::weak_ptr<const IPickingListEvent> list = fForm->PickingListEvent();
    CHECKED(Enter(Qty()->QuantityEdit(), u"4"_s));
    QTRY_COMPARE(Requests().size(), 3);

    fHost->Layers()->RemoveAll();  // back to the menu
    TUiQueue::Drain();
    QVERIFY(!fForm);
    QVERIFY(!list.expired());  // held by the recording
    Settle();
    QVERIFY(list.expired());
    QCOMPARE(Requests().size(), 3);
  }

  // --- picking more than is left -------------------------------------------------------

  // More than is left of the product across all its lines asks first; No
  // records nothing (nor looks up a code scanned into the field) and gives
  // the field back with its text selected, Yes records it.
  void overPick_data()
  {
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("question");  // empty: recorded at once
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("recorded");  // "Picked" sent; empty: nothing

    const QByteArray twoLines = ListJson(7, {{42, "2", "0"}, {43, "5", "0"}, {42, "3", "1"}});  // 4 left of 42
    QTest::newRow("what is left of both lines") << twoLines << u"4"_s << QString() << true << u"4"_s;
    QTest::newRow("one more, yes") << twoLines << u"5"_s << u"Over Pick By 1, Continue?"_s << true << u"5"_s;
    QTest::newRow("one more, no") << twoLines << u"5"_s << u"Over Pick By 1, Continue?"_s << false << QString();
    QTest::newRow("fraction over") << twoLines << u"6.5"_s << u"Over Pick By 2.5, Continue?"_s << true << u"6.5"_s;
    QTest::newRow("negative") << twoLines << u"-1"_s << QString() << true << u"-1"_s;
    const QByteArray firstDone = ListJson(7, {{42, "2", "2"}, {42, "3", "0"}});
    QTest::newRow("first line picked, second open") << firstDone << u"3"_s << QString() << true << u"3"_s;
    const QByteArray allDone = ListJson(7, {{42, "2", "2"}, {43, "1", "0"}});
    QTest::newRow("nothing left, yes") << allDone << u"1"_s << u"Over Pick By 1, Continue?"_s << true << u"1"_s;
    QTest::newRow("scanned code, no") << allDone << u"4006381333931"_s << u"Over Pick By 1, Continue?"_s << false
                                      << QString();
  }

  void overPick()
  {
    QFETCH(QByteArray, list);
    QFETCH(QString, typed);
    QFETCH(QString, question);
    QFETCH(bool, yes);
    QFETCH(QString, recorded);
    Config().SetMaxQuantity(20);
    CHECKED(OpenQuantityCard(list));
    const QStringList before = Requests();
    QPointer<TPickingListItemQtyForm> card = Qty();
    QLineEdit *edit = card->QuantityEdit();
    CHECKED(Enter(edit, typed));
    if (!question.isEmpty()) {
      QTRY_VERIFY(card->MsgForm());
      Settle();
      QCOMPARE(card->MsgForm()->Message(), question);
      QVERIFY(!edit->isEnabled());
      QCOMPARE(Requests(), before);  // nothing before the answer
      if (yes) {
        card->MsgForm()->YesButtonClick();
      } else {
        card->MsgForm()->NoButtonClick();
        Settle();
        QVERIFY(card);
        QVERIFY(!card->MsgForm());
        QVERIFY(card->Layers()->IsEmpty());
        QVERIFY(edit->isEnabled());
        QTRY_COMPARE(QApplication::focusWidget(), edit);
        QCOMPARE(edit->selectedText(), edit->text());
        QCOMPARE(Requests(), before);
        QCOMPARE(Picked(0), fForm->Ledger()->Lines().at(0).Total);
        return;
      }
    }
    QTRY_VERIFY(!card);
    Settle();
    QCOMPARE(Requests().last(), uR"(PUT /picking/7/42 {"Picked":)"_s + recorded + uR"(,"Location":"B01"})"_s);
  }

  // --- the picked quantities ---------------------------------------------------------

  void allPickedRule_data()
  {
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<bool>("allPicked");
    QTest::newRow("no lines") << ListJson(1, {}) << true;
    QTest::newRow("exactly") << ListJson(1, {{1, "2", "2"}, {2, "0.5", "0.5"}}) << true;
    QTest::newRow("beyond") << ListJson(1, {{1, "2", "3"}}) << true;
    QTest::newRow("one short") << ListJson(1, {{1, "2", "2"}, {2, "1", "0.9999"}}) << false;
  }

  void allPickedRule()
  {
    QFETCH(QByteArray, list);
    QFETCH(bool, allPicked);
    fShop->SetRecord("/picking/1", list);
    CHECKED(Open());
    CHECKED(Enter(fForm->PickNoEdit(), u"1"_s));
    QTRY_VERIFY(fForm->Ledger());
    QCOMPARE(fForm->Ledger()->AllPicked(), allPicked);
    // The test runs only after a recorded pick: a list without lines shows
    // the product scan screen, not "All Picked".
    QTRY_VERIFY(Item());
  }
};

TARNSCAN_GUI_TEST_MAIN_LOCALE(TPickingListTest, "en_US")

#include "tst_pickinglist.moc"
