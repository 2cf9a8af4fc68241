// Every kind of screen flow against a server that misbehaves on the request
// under test: the busy overlay goes, an error the user can act on shows, the
// field takes the next scan, nothing is sent twice and nothing refused shows
// as done. And, on the same flows with a healthy server, the one quantity
// rule of every card that asks for a quantity.
#include "faultserver.h"
#include "guitestmain.h"
#include "session.h"

#include "events/client.h"
#include "events/connectionstate.h"
#include "events/uiqueue.h"
#include "screens/orders/deliverpurchaseorderform.h"
#include "screens/orders/orderprogresslist.h"
#include "screens/orders/pickinglistform.h"
#include "screens/orders/pickinglistitemform.h"
#include "screens/orders/pickinglistitemlocationform.h"
#include "screens/orders/pickinglistitemqtyform.h"
#include "screens/orders/purchaseorderiteminfoform.h"
#include "screens/orders/purchaseorderitemform.h"
#include "screens/orders/selectproductform.h"
#include "screens/stock/labelprintingform.h"
#include "screens/stock/labelprintingitemform.h"
#include "screens/stock/locatestockform.h"
#include "screens/stock/locatestockitemform.h"
#include "screens/stock/locatestockitemqtyform.h"
#include "screens/productinfoform.h"
#include "screens/stock/productlookupform.h"
#include "screens/stock/scannerlinkform.h"
#include "screens/stock/scannerlinkitemform.h"
#include "screens/bookingrecord.h"
#include "screens/shiftlog.h"
#include "screens/readback.h"
#include "screens/shiftoutcomesmodel.h"
#include "settings/config.h"
#include "shell/beeper.h"
#include "shell/editbehaviour.h"
#include "shell/layers.h"
#include "shell/lottieview.h"
#include "shell/messageform.h"
#include "shell/outcomeline.h"
#include "web/webclienterror.h"
#include "web/webmobileclient.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <atomic>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

using namespace Qt::StringLiterals;
using TFault = TFaultServer::TFault;

// The flows: a lookup, a fetch, and every kind of booking.
enum class TFlow {
  Lookup,        // Product Lookup: GET /product
  LocateStock,   // Locate Stock quantity: PUT /stocklocation
  ScannerLink,   // Scanner Link quantity: PUT /scannerlink/...
  FetchOrder,    // Deliver Purchase Order number: GET /purchaseorder/...
  Pick,          // picking quantity: PUT /picking/7/101
  DeliverLine,   // purchase order line quantity: PUT /purchaseorder/5002/...
  LabelRequest,  // Label Printing quantity: POST /api/labelprinting/U7/101
  ClearAll,      // Label Printing "Clear All", Yes: DELETE /api/labelprinting/U7
  NewBarcode,    // unknown code added to an order line's product: POST /barcode
};

Q_DECLARE_METATYPE(TFlow)
Q_DECLARE_METATYPE(TFaultServer::TFault)
Q_DECLARE_METATYPE(TOutcomeKind)
Q_DECLARE_METATYPE(TBookingOutcome)
Q_DECLARE_METATYPE(TBookingCheck)

namespace {

// What the server holds of picking list 7's line and order 5002's line
// beyond what this terminal booked (another terminal's bookings).
std::atomic<int> gServerPicked{0};
std::atomic<int> gServerDelivery{0};

// While set, the shop keeps what the bookings change, as a real server
// would, so that reading it back finds them: the labels queued for U7's
// PLU 101, the picked and delivered totals (on top of the figures above),
// the barcodes added.
std::atomic<bool> gKeepsBookings{false};
struct TKept
{
  int Labels = 0;
  double Picked = 0;
  std::optional<double> Delivery;
  QSet<QString> Barcodes;
};
std::mutex gKeptLock;
TKept gKept;

double JsonNumber(const QByteArray &body, const QString &key)
{
  return QJsonDocument::fromJson(body).object().value(key).toDouble();
}

// Keeps what a booking changes (see gKeepsBookings).
void Keep(const TFaultServer::TRequest &r)
{
  if (!gKeepsBookings)
    return;
  const std::lock_guard lock(gKeptLock);
  if (r.Method == "POST" && r.Path == "/api/labelprinting/U7/101")
    gKept.Labels += int(JsonNumber(r.Body, u"Quantity"_s));
  else if (r.Method == "DELETE" && r.Path == "/api/labelprinting/U7")
    gKept.Labels = 0;
  else if (r.Method == "PUT" && r.Path.startsWith("/picking/7/"))
    gKept.Picked += JsonNumber(r.Body, u"Picked"_s);
  else if (r.Method == "PUT" && r.Path == "/purchaseorder/5002/3")
    gKept.Delivery = JsonNumber(r.Body, u"Delivery"_s);
  else if (r.Method == "POST" && r.Path == "/barcode")
    gKept.Barcodes.insert(QJsonDocument::fromJson(r.Body).object().value(u"BARCODE"_s).toString());
}

QByteArray Number(double value)
{
  return QByteArray::number(value, 'g', 12);
}

QByteArray PickingListJson()
{
  const std::lock_guard lock(gKeptLock);
  return R"({"Response":{"PICKNO":7,"Line":[{"PLUCode":101,"Qty":10,"Picked":)" +
    Number(gServerPicked.load() + gKept.Picked) + "}]}}";
}

QByteArray OrderJson()
{
  const std::lock_guard lock(gKeptLock);
  return R"({"PURCHORDNO":5002,"Line":[{"COUNT":3,"PLUCODE":101,"DELIVERY":)" +
    Number(gServerDelivery.load() + gKept.Delivery.value_or(0)) +
    R"(,"DELIVERED":8,"PACKQTY":12,"QTY":10,"DESCR1":"Blue Pen","DESCR2":"Box"}]})";
}

// The healthy shop: product P1, order 5002, picking list 7, no labels queued,
// every booking accepted.
TFaultServer::TReply Shop(const TFaultServer::TRequest &r)
{
  Keep(r);
  if (r.Method == "GET" && r.Path == "/api/labelprinting/U7/101") {
    const std::lock_guard lock(gKeptLock);
    if (gKept.Labels == 0)
      return TRecordingServer::Status(404);
    return TRecordingServer::Json(R"({"PLUCode":101,"Quantity":)" + QByteArray::number(gKept.Labels) +
                                  R"(,"Price":0})");
  }
  if (r.Method == "GET" && r.Path == "/picking/7")
    return TRecordingServer::Json(PickingListJson());
  if (r.Method == "PUT" && r.Path.startsWith("/picking/"))
    return TRecordingServer::Json(R"({"Result":{"Code":0,"Message":""}})");
  if (r.Method == "POST" || r.Method == "DELETE")
    return TRecordingServer::Json("{}");
  if (r.Method == "GET" && r.Path == "/product") {
    const QString code = QUrlQuery(QString::fromUtf8(r.Query)).queryItemValue(u"code"_s, QUrl::FullyDecoded);
    bool added = false;
    {
      const std::lock_guard lock(gKeptLock);
      added = gKept.Barcodes.contains(code);
    }
    return code == u"P1"_s || added ? TRecordingServer::Json(GuiTest::ProductJson({.Plu = 101, .StockCode = "P1"}))
                                    : TRecordingServer::Status(404);
  }
  if (r.Method == "GET" && r.Path == "/purchaseorder/5002")
    return TRecordingServer::Json(OrderJson());
  if (r.Method == "PUT")
    return TRecordingServer::Json("{}");
  return TRecordingServer::Status(404);
}

// The read of what the server holds after a booking of `flow` (none for a
// flow without one).
TFaultServer::TMatcher ReadBackRequest(TFlow flow)
{
  switch (flow) {
  case TFlow::Pick: return TFaultServer::Matching("GET", "/picking/7");
  case TFlow::DeliverLine: return TFaultServer::Matching("GET", "/purchaseorder/5002");
  case TFlow::LabelRequest: return TFaultServer::Matching("GET", "/api/labelprinting/U7/101");
  case TFlow::NewBarcode:
    return [](const TFaultServer::TRequest &r) {
      return r.Method == "GET" && r.Path == "/product" && r.Query.startsWith("code=NEW1&");
    };
  default: return [](const TFaultServer::TRequest &r) { return r.Method == "GET"; };
  }
}

TFaultServer::TMatcher RequestUnderTest(TFlow flow)
{
  switch (flow) {
  case TFlow::Lookup: return TFaultServer::Matching("GET", "/product");
  case TFlow::LocateStock: return TFaultServer::Matching("PUT", "/stocklocation");
  case TFlow::ScannerLink: return TFaultServer::Matching("PUT", "/scannerlink");
  case TFlow::FetchOrder: return TFaultServer::Matching("GET", "/purchaseorder");
  case TFlow::Pick: return TFaultServer::Matching("PUT", "/picking");
  case TFlow::DeliverLine: return TFaultServer::Matching("PUT", "/purchaseorder");
  case TFlow::LabelRequest: return TFaultServer::Matching("POST", "/api/labelprinting");
  case TFlow::ClearAll: return TFaultServer::Matching("DELETE", "/api/labelprinting");
  case TFlow::NewBarcode: return TFaultServer::Matching("POST", "/barcode");
  }
  return {};
}

// How often the request under test reaches the server while the fault is
// armed: never when refused, again after each 401 of the authentication
// steps (none, Basic, token), otherwise exactly once.
int Arrivals(TFault fault)
{
  switch (fault) {
  case TFault::Refused: return 0;
  case TFault::Unauthorized: return 3;
  case TFault::TokenFails:
  case TFault::TokenMissing: return 2;
  default: return 1;
  }
}

// Why a message would leave the user guessing, or empty when it is fine.
QString NotActionable(const QString &message)
{
  static const QRegularExpression raw(
    uR"(json\.exception|std::|what\(\)|^[A-Z]\w+$|^\w+(::\w+)+$|Unknown error|<\w+|^Value '\w+' not found$)"_s);
  if (message.trimmed().isEmpty())
    return u"empty"_s;
  if (raw.match(message).hasMatch())
    return u"raw exception text: "_s + message;
  if (message.size() > 400)
    return u"too long for the overlay"_s;
  return QString();
}

// A booking record as the test's expectations write it: the task, the kind
// and the figures sent (amounts as JSON text, whatever the locale).
QString RecordText(const TBookingRecord &record)
{
  const auto amount = [](TCurrency value) { return QString::fromStdString(value.ToJsonText()); };
  const QString figures = std::visit(
    [&](const auto &f) -> QString {
      using T = std::decay_t<decltype(f)>;
      if constexpr (std::is_same_v<T, TBookingRecord::TLabelRequest>)
        return u"labels %1 PLU %2 count %3 price %4"_s.arg(f.UserCode).arg(f.PLUCode).arg(f.Count).arg(amount(f.Price));
      else if constexpr (std::is_same_v<T, TBookingRecord::TPurchaseOrderDelivery>)
        return u"delivery order %1 line %2 PLU %3 packs %4 before %5 sent %6"_s.arg(f.PurchOrdNo)
          .arg(f.Line)
          .arg(f.PLUCode)
          .arg(amount(f.Packs), amount(f.TotalBefore), amount(f.TotalSent));
      else if constexpr (std::is_same_v<T, TBookingRecord::TPick>)
        return u"pick list %1 line %2 PLU %3 at %4 qty %5 before %6"_s.arg(f.PickNo).arg(f.Line).arg(f.PLUCode).arg(
          f.Location, amount(f.Quantity), amount(f.PickedBefore));
      else if constexpr (std::is_same_v<T, TBookingRecord::TNewBarcode>)
        return u"barcode %1 PLU %2"_s.arg(f.Barcode).arg(f.PLUCode);
      else if constexpr (std::is_same_v<T, TBookingRecord::TClearAllLabels>)
        return u"clear labels %1"_s.arg(f.UserCode);
      else if constexpr (std::is_same_v<T, TBookingRecord::TScannerList>)
        return u"scanner list %1 PLU %2 qty %3"_s.arg(f.UserCode).arg(f.PLUCode).arg(amount(f.Quantity));
      else
        return u"stock PLU %1 at %2 qty %3"_s.arg(f.PLUCode).arg(f.Location, amount(f.Quantity));
    },
    record.Figures());
  return record.Task() + u": "_s + figures;
}

// Holds the request lock on a thread of its own until released (at the
// latest when it goes), so that a booking waits for it. A holder made with
// `noConnection` then fails as a request that could not connect: the
// terminal goes offline with the booking still waiting.
class TLockHolder
{
public:
  explicit TLockHolder(bool noConnection = false)
    : fThread([this, noConnection] {
      try {
        TClient::Execute([this, noConnection](IWebMobileClient &) {
          fHolding = true;
          fRelease.get_future().wait();
          if (noConnection)
            throw EWebClientError(TWebClientErrorKind::Unreachable, 7, "Could not connect to server");
        });
      } catch (...) {
      }
    })
  {}
  ~TLockHolder() { Release(); }
  TLockHolder(const TLockHolder &) = delete;
  TLockHolder &operator=(const TLockHolder &) = delete;

  bool Holding() const { return fHolding; }
  void Release()
  {
    if (!fThread.joinable())
      return;
    fRelease.set_value();
    fThread.join();
  }

private:
  std::promise<void> fRelease;
  std::atomic<bool> fHolding{false};
  std::thread fThread;
};

QString ExpectedRecord(TFlow flow)
{
  switch (flow) {
  case TFlow::LocateStock: return u"Locate Stock: stock PLU 101 at A-01 qty 3"_s;
  case TFlow::ScannerLink: return u"Scanner Link: scanner list U7 PLU 101 qty 3"_s;
  case TFlow::Pick: return u"Picking List: pick list 7 line 0 PLU 101 at A-01 qty 3 before 0"_s;
  case TFlow::DeliverLine:
    return u"Deliver Purchase Order: delivery order 5002 line 3 PLU 101 packs 0.25 before 0 sent 0.25"_s;
  case TFlow::LabelRequest: return u"Label Printing: labels U7 PLU 101 count 3 price 0"_s;
  case TFlow::ClearAll: return u"Label Printing: clear labels U7"_s;
  case TFlow::NewBarcode: return u"Deliver Purchase Order: barcode NEW1 PLU 101"_s;
  default: return QString();
  }
}

}  // namespace

// Stop the test function when a helper has failed.
using ScannerInput::Enter;
using ScannerInput::Settle;

class TFaultsTest : public QObject
{
  Q_OBJECT

private:
  TFaultServer *fServer = nullptr;  // kept by fSession
  TWebClientTimeouts fTimeouts;
  // A stalled reply fails within about three seconds; anything else has
  // time to arrive even on a slow machine.
  static constexpr TWebClientTimeouts kShort{1000, 1000, 1000};
  static constexpr TWebClientTimeouts kGenerous{20000, 20000, 20000};
  GuiTest::TCapture fCapture;
  GuiTest::TSession fSession{fCapture};
  GuiTest::TScreenHost *fHost = nullptr;  // kept by fSession
  QPointer<TScanForm> fForm;
  TFlow fFlow = TFlow::Lookup;
  // The request runner's clock while a test sets it (ticks of the steady
  // clock), read on pool threads.
  std::atomic<std::chrono::steady_clock::rep> fNow{0};

  // The screen that holds the code field the flow starts from and returns
  // to: the task screen, or the product scan screen of a picking list or
  // purchase order.
  TScanForm *Host() const
  {
    if (!fForm)
      return nullptr;
    auto *top = qobject_cast<TScanForm *>(fForm->Layers()->GetLayer());
    switch (fFlow) {
    case TFlow::Pick: return qobject_cast<TPickingListItemForm *>(top);
    case TFlow::DeliverLine:
    case TFlow::NewBarcode: return qobject_cast<TPurchaseOrderItemForm *>(top);
    default: return fForm.data();
    }
  }
  // The card of a booking that asks for a quantity, shown now.
  TScanForm *Card() const
  {
    TScanForm *host = Host();
    if (!host)
      return nullptr;
    auto *top = qobject_cast<TScanForm *>(host->Layers()->GetLayer());
    switch (fFlow) {
    case TFlow::LocateStock: {
      auto *location = qobject_cast<TLocateStockItemForm *>(top);
      return location ? qobject_cast<TLocateStockItemQtyForm *>(location->Layers()->GetLayer()) : nullptr;
    }
    case TFlow::Pick: {
      auto *location = qobject_cast<TPickingListItemLocationForm *>(top);
      return location ? qobject_cast<TPickingListItemQtyForm *>(location->Layers()->GetLayer()) : nullptr;
    }
    case TFlow::ScannerLink: return qobject_cast<TScannerLinkItemForm *>(top);
    case TFlow::DeliverLine: return qobject_cast<TPurchaseOrderItemInfoForm *>(top);
    case TFlow::LabelRequest: return qobject_cast<TLabelPrintingItemForm *>(top);
    default: return nullptr;
    }
  }
  QLineEdit *CodeEdit() const
  {
    switch (fFlow) {
    case TFlow::Lookup: return qobject_cast<TProductLookupForm *>(fForm)->CodeEdit();
    case TFlow::LocateStock: return qobject_cast<TLocateStockForm *>(fForm)->CodeEdit();
    case TFlow::ScannerLink: return qobject_cast<TScannerLinkForm *>(fForm)->CodeEdit();
    case TFlow::FetchOrder: return qobject_cast<TDeliverPurchaseOrderForm *>(fForm)->PONoEdit();
    case TFlow::Pick: return Host() ? qobject_cast<TPickingListItemForm *>(Host())->CodeEdit() : nullptr;
    case TFlow::DeliverLine:
    case TFlow::NewBarcode: return Host() ? qobject_cast<TPurchaseOrderItemForm *>(Host())->CodeEdit() : nullptr;
    case TFlow::LabelRequest:
    case TFlow::ClearAll: return qobject_cast<TLabelPrintingForm *>(fForm)->CodeEdit();
    }
    return nullptr;
  }
  // The field that opens the flow's screen: where Open waits for the focus.
  QLineEdit *FirstEdit() const
  {
    switch (fFlow) {
    case TFlow::Pick: return qobject_cast<TPickingListForm *>(fForm)->PickNoEdit();
    case TFlow::DeliverLine:
    case TFlow::NewBarcode: return qobject_cast<TDeliverPurchaseOrderForm *>(fForm)->PONoEdit();
    default: return CodeEdit();
    }
  }
  QLineEdit *QuantityEdit() const
  {
    TScanForm *card = Card();
    if (auto *qty = qobject_cast<TLocateStockItemQtyForm *>(card))
      return qty->QuantityEdit();
    if (auto *item = qobject_cast<TScannerLinkItemForm *>(card))
      return item->QuantityEdit();
    if (auto *qty = qobject_cast<TPickingListItemQtyForm *>(card))
      return qty->QuantityEdit();
    if (auto *info = qobject_cast<TPurchaseOrderItemInfoForm *>(card))
      return info->UnitQtyEdit();
    if (auto *item = qobject_cast<TLabelPrintingItemForm *>(card))
      return item->QuantityEdit();
    return nullptr;
  }
  // A booking of any kind; the lookup and the fetch are none.
  bool IsBooking() const { return fFlow != TFlow::Lookup && fFlow != TFlow::FetchOrder; }
  // A booking sent from a quantity card (the others start from a code field
  // or a button).
  bool HasCard() const
  {
    switch (fFlow) {
    case TFlow::LocateStock:
    case TFlow::ScannerLink:
    case TFlow::Pick:
    case TFlow::DeliverLine:
    case TFlow::LabelRequest: return true;
    default: return false;
    }
  }
  // The form that sends the request under test (and shows its outcome), and
  // the field that sends it.
  TScanForm *Sender() const { return HasCard() ? Card() : Host(); }
  QLineEdit *Field() const { return HasCard() ? QuantityEdit() : CodeEdit(); }

  static QString OverlayText(const TScanForm *form) { return GuiTest::OverlayText(form ? form->Layers() : nullptr); }
  int BusyOverlays() const
  {
    int count = 0;
    for (const TMessageForm *message : fHost->Window()->findChildren<TMessageForm *>())
      count += message->isVisible() && message->Message() == u"Please Wait..."_s ? 1 : 0;
    return count;
  }
  // The flow's result is on screen: the product card, the order's product
  // scan screen, the new barcode looked up again, or (the other bookings) the
  // screen back at an empty code field.
  bool ShowsDone() const
  {
    switch (fFlow) {
    case TFlow::Lookup: return qobject_cast<TProductInfoForm *>(fForm->Layers()->GetLayer());
    case TFlow::FetchOrder: return qobject_cast<TPurchaseOrderItemForm *>(fForm->Layers()->GetLayer());
    case TFlow::NewBarcode: {
      const QList<TFaultServer::TRequest> requests = fServer->Requests();
      // The code is still unknown to this shop: looked up again, it leads to
      // the barcode question once more.
      auto *item = qobject_cast<TPurchaseOrderItemForm *>(Host());
      return requests.size() >= 2 && requests.last().Method == "GET" && requests.last().Path == "/product" &&
        requests.at(requests.size() - 2).Path == "/barcode" && item && item->MsgForm();
    }
    default: return Host() && Host()->Layers()->IsEmpty() && CodeEdit()->text().isEmpty();
    }
  }

  void Open(TFlow flow)
  {
    fFlow = flow;
    TScanForm *form = nullptr;
    switch (flow) {
    case TFlow::Lookup: form = new TProductLookupForm(fHost->Window()); break;
    case TFlow::LocateStock: form = new TLocateStockForm(fHost->Window()); break;
    case TFlow::ScannerLink: form = new TScannerLinkForm(fHost->Window()); break;
    case TFlow::FetchOrder:
    case TFlow::DeliverLine:
    case TFlow::NewBarcode: form = new TDeliverPurchaseOrderForm(fHost->Window()); break;
    case TFlow::Pick: form = new TPickingListForm(fHost->Window()); break;
    case TFlow::LabelRequest:
    case TFlow::ClearAll: form = new TLabelPrintingForm(fHost->Window()); break;
    }
    fForm = fHost->Open(form);
    QTRY_COMPARE(QApplication::focusWidget(), FirstEdit());
  }

  // With healthy replies, up to the step that sends the request under test.
  void Reach()
  {
    switch (fFlow) {
    case TFlow::LocateStock: {
      CHECKED(Enter(CodeEdit(), u"P1"_s));
      QTRY_VERIFY(qobject_cast<TLocateStockItemForm *>(fForm->Layers()->GetLayer()));
      auto *location = qobject_cast<TLocateStockItemForm *>(fForm->Layers()->GetLayer());
      CHECKED(Enter(location->LocationEdit(), u"A-01"_s));
      break;
    }
    case TFlow::Pick: {
      CHECKED(Enter(FirstEdit(), u"7"_s));
      QTRY_VERIFY(Host());
      CHECKED(Enter(CodeEdit(), u"P1"_s));
      QTRY_VERIFY(qobject_cast<TPickingListItemLocationForm *>(Host()->Layers()->GetLayer()));
      auto *location = qobject_cast<TPickingListItemLocationForm *>(Host()->Layers()->GetLayer());
      CHECKED(Enter(location->LocationEdit(), u"A-01"_s));
      break;
    }
    case TFlow::DeliverLine:
    case TFlow::NewBarcode:
      CHECKED(Enter(FirstEdit(), u"5002"_s));
      QTRY_VERIFY(Host());
      if (fFlow == TFlow::DeliverLine)
        CHECKED(Enter(CodeEdit(), u"P1"_s));
      else
        QTRY_COMPARE(QApplication::focusWidget(), CodeEdit());
      break;
    case TFlow::ScannerLink:
    case TFlow::LabelRequest: CHECKED(Enter(CodeEdit(), u"P1"_s)); break;
    default: break;
    }
    if (HasCard()) {
      QTRY_VERIFY(QuantityEdit());
      QTRY_COMPARE(QApplication::focusWidget(), QuantityEdit());
    }
    Settle();
  }

  // The steps before the request under test that have to be taken again
  // for each try: "Clear All" up to its question, an unknown code up to the
  // order line chosen for it.
  void Prepare()
  {
    if (fFlow == TFlow::ClearAll) {
      auto *form = qobject_cast<TLabelPrintingForm *>(fForm);
      QTest::mouseClick(form->ClearAllButton(), Qt::LeftButton);
      auto *question = GuiTest::Top<TMessageForm>(form->Layers());
      QVERIFY(question);
      QCOMPARE(question->Message(), u"Clear All Labels?"_s);
    } else if (fFlow == TFlow::NewBarcode) {
      auto *item = qobject_cast<TPurchaseOrderItemForm *>(Host());
      CHECKED(Enter(CodeEdit(), Entry()));
      QTRY_VERIFY(item->MsgForm());
      Settle();
      item->MsgForm()->YesButtonClick();
      TUiQueue::Drain();
      auto *select = qobject_cast<TSelectProductForm *>(item->Layers()->GetLayer());
      QVERIFY(select);
      QListView *list = select->ListBox();
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
      QVERIFY(select->SelectButton()->isEnabled());
    }
    Settle();
  }

  // The request under test: a code, an order number, a quantity, Yes to
  // "Clear All", or Select for the unknown code's order line.
  void Send(const QString &text)
  {
    if (fFlow == TFlow::ClearAll) {
      auto *question = GuiTest::Top<TMessageForm>(fForm->Layers());
      QVERIFY(question);
      question->YesButtonClick();
    } else if (fFlow == TFlow::NewBarcode) {
      auto *select = qobject_cast<TSelectProductForm *>(Host()->Layers()->GetLayer());
      QVERIFY(select);
      QTest::mouseClick(select->SelectButton(), Qt::LeftButton);
    } else if (text.isNull()) {
      Enter(Field(), QString());
    } else {
      Enter(Field(), text);
    }
  }
  QString Entry() const
  {
    switch (fFlow) {
    case TFlow::Lookup: return u"P1"_s;
    case TFlow::FetchOrder: return u"5002"_s;
    case TFlow::NewBarcode: return u"NEW1"_s;
    case TFlow::ClearAll: return QString();
    default: return u"3"_s;
    }
  }

  // A request of the worker's own that cannot connect: the terminal goes
  // offline. The server then takes connections again but answers nothing,
  // so the probes keep it offline until ComeBack.
  void GoOffline()
  {
    fServer->SetFault(TFault::Refused, {});
    std::thread([] {
      try {
        TClient::Execute([](IWebMobileClient &client) { client.GetJson(u"/api/system"_s, {}); });
      } catch (...) {
      }
    }).join();
    QVERIFY(TConnectionState::IsOffline());
    fServer->SetFault(TFault::Silent, {});
    Settle();
  }
  // The server answers again: the first probe answered ends the outage.
  void ComeBack()
  {
    fServer->ClearFault();
    QTRY_VERIFY_WITH_TIMEOUT(!TConnectionState::IsOffline(), 15000);
    Settle();
  }
  // The flow's request under test once more, the way a user tries again.
  void SendAgain()
  {
    if (!HasCard())
      CHECKED(Prepare());
    CHECKED(Send(HasCard() ? QString() : Entry()));
  }
  static QString NoConnection() { return u"No connection: nothing was sent. Scan again when the banner is gone."_s; }
  static QList<std::pair<TFlow, const char *>> Bookings()
  {
    return {{TFlow::LocateStock, "locate stock"},
            {TFlow::ScannerLink, "scanner link"},
            {TFlow::Pick, "pick"},
            {TFlow::DeliverLine, "order line delivery"},
            {TFlow::LabelRequest, "label request"},
            {TFlow::ClearAll, "clear all"},
            {TFlow::NewBarcode, "new barcode"}};
  }

private slots:
  void initTestCase()
  {
    qRegisterMetaType<TFlow>();
    qRegisterMetaType<TFault>();
  }

  void init()
  {
    gServerPicked = 0;
    gServerDelivery = 0;
    gKeepsBookings = false;
    {
      const std::lock_guard lock(gKeptLock);
      gKept = TKept();
    }
    fServer = fSession.Keep(std::make_unique<TFaultServer>(&Shop));
    GuiTest::ResetSettings(fServer->BaseURL());
    // The client is made at the first request, with the time-outs the row
    // chose: short ones where the row waits for a time-out, generous ones
    // elsewhere, so a slow machine (a sanitizer build, a busy CI runner)
    // cannot turn another fault into a time-out.
    fTimeouts = kGenerous;
    TClient::SetFactory([this, url = fServer->BaseURL()] {
      return std::make_shared<TWebMobileClient>(url, u"clerk"_s, u"secret"_s, fTimeouts);
    });
    // A fault that leaves the terminal offline (no connection, no answer)
    // ends with the first probe answered: probe at once.
    TClient::TTimings timings;
    timings.ProbeIntervalMs = 50;
    // A probe of a silent server gives up within a second or two.
    timings.ShortLimits = {1000, 1000, 1000, 1024, 1000, 2000};
    TClient::SetTimings(timings);
    fHost = fSession.Open();
    fCapture.Clear();
  }

  void cleanup()
  {
    TClient::SetClock({});
    fSession.End();
  }

  // One fault on the request under test of one flow. `shown` is a part of
  // the error the user sees, or empty when the server's answer counts as
  // done (a booking needs nothing from the reply body).
  void fault_data()
  {
    QTest::addColumn<TFault>("fault");
    QTest::addColumn<TFlow>("flow");
    QTest::addColumn<QString>("shown");

    const QList<std::pair<TFlow, const char *>> flows{{TFlow::Lookup, "lookup"},
                                                      {TFlow::LocateStock, "locate stock"},
                                                      {TFlow::ScannerLink, "scanner link"},
                                                      {TFlow::FetchOrder, "fetch order"},
                                                      {TFlow::Pick, "pick"},
                                                      {TFlow::DeliverLine, "order line delivery"},
                                                      {TFlow::LabelRequest, "label request"},
                                                      {TFlow::ClearAll, "clear all"},
                                                      {TFlow::NewBarcode, "new barcode"}};
    struct TRow
    {
      TFault Fault;
      QString Lookup, Booking, Fetch;
    };
    const QString unreachable = u"Cannot reach the server"_s;
    const QString broken = u"connection to the server broke off"_s;
    const QString brokenBooking = u"broke off before its answer came. (*) It may have been booked: check"_s;
    const QString slow = u"did not answer in time"_s;
    const QString slowBooking = u"did not answer in time. * It may have been booked: check"_s;
    const QString unreadable = u"answer could not be read"_s;
    const QString unreadableBooking = u"answer could not be read*It may have been booked: check"_s;
    const QString html500 = u"HTTP Error 500 Internal Server Error"_s;
    const QString refused = u"HTTP Error 401 Unauthorized: the server refused the user name or password"_s;
    const QString login = u"Login to the server failed"_s;
    const QList<TRow> rows{
      {TFault::Refused, unreachable, unreachable, unreachable},
      {TFault::ResetMidReply, broken, brokenBooking, broken},
      {TFault::ClosedBeforeReply, broken, brokenBooking, broken},
      {TFault::SlowerThanTimeout, slow, slowBooking, slow},
      {TFault::Html500, html500, html500, html500},
      {TFault::TruncatedJson, unreadable, QString(), unreadable},
      {TFault::Huge, unreadable, QString(), unreadable},
      {TFault::Unauthorized, refused, refused, refused},
      {TFault::TokenFails, login, login, login},
      {TFault::TokenMissing, login, login, login},
    };
    for (const TRow &row : rows) {
      for (const auto &[flow, name] : flows) {
        QString shown = flow == TFlow::Lookup ? row.Lookup : flow == TFlow::FetchOrder ? row.Fetch : row.Booking;
        // A pick needs the Result of its reply: a 200 that cannot be read
        // leaves it open whether the pick was recorded.
        if (flow == TFlow::Pick && shown.isEmpty())
          shown = unreadableBooking;
        QTest::addRow("%s, %s", qPrintable(TFaultServer::FaultName(row.Fault)), name) << row.Fault << flow << shown;
      }
    }
  }

  void fault()
  {
    QFETCH(TFault, fault);
    QFETCH(TFlow, flow);
    QFETCH(QString, shown);

    if (fault == TFault::SlowerThanTimeout)
      fTimeouts = kShort;
    CHECKED(Open(flow));
    CHECKED(Reach());
    CHECKED(Prepare());
    const TFaultServer::TMatcher underTest = RequestUnderTest(flow);
    fServer->SetFault(fault, underTest);
    fCapture.Sounds.clear();
    QPointer<TScanForm> sender = Sender();
    const QString codeBefore = CodeEdit()->text();

    CHECKED(Send(Entry()));
    Settle();

    QCOMPARE(BusyOverlays(), 0);
    QCOMPARE(fServer->Count(underTest), Arrivals(fault));
    if (shown.isEmpty()) {
      // The server took it: done, quietly.
      QVERIFY2(ShowsDone(), qPrintable(OverlayText(sender)));
      // (A new barcode's code looked up again is "Not Found" here, which
      // sounds Bad.)
      if (flow != TFlow::NewBarcode)
        QVERIFY(!fCapture.Sounds.contains(TBeepType::Bad));
      return;
    }

    // The error, on the form that sent the request, in words the user can
    // act on; nothing shows as done.
    QVERIFY(sender);
    const QString message = OverlayText(sender);
    qInfo().noquote() << "shown:" << message;
    QStringList parts = shown.split(u'*');
    for (QString &part : parts)
      part = QRegularExpression::escape(part);
    const QRegularExpression expected(parts.join(u".*"_s), QRegularExpression::CaseInsensitiveOption);
    QVERIFY2(expected.match(message).hasMatch(), qPrintable(message));
    QVERIFY2(NotActionable(message).isEmpty(), qPrintable(NotActionable(message)));
    QVERIFY(!ShowsDone());
    QCOMPARE(CodeEdit()->text(), IsBooking() ? codeBefore : Entry());
    // One Bad sound; where it may have been booked, the read-back's finding
    // follows with its own.
    QCOMPARE(fCapture.Sounds.value(0), TBeepType::Bad);
    const bool mayHaveBeenBooked = message.contains(u"may have been booked"_s, Qt::CaseInsensitive);
    QVERIFY(fCapture.Sounds.size() == 1 || (mayHaveBeenBooked && fCapture.Sounds.size() == 2));
    QVERIFY(Field()->isEnabled());
    QTRY_COMPARE(QApplication::focusWidget(), Field());

    // The server is well again: once the terminal is back online, the next
    // scan (for a quantity, Enter on it as it stands) goes through once.
    fServer->ClearFault();
    QTRY_VERIFY_WITH_TIMEOUT(!TConnectionState::IsOffline(), 15000);
    Settle();  // the probe's last steps, before the next keys
    CHECKED(Prepare());
    CHECKED(Send(HasCard() ? QString() : Entry()));
    Settle();
    QCOMPARE(fServer->Count(underTest), Arrivals(fault) + 1);
    QVERIFY2(ShowsDone(), qPrintable(OverlayText(Sender())));
    QCOMPARE(BusyOverlays(), 0);
  }

  // What the task's outcome line says after every kind of booking: done, not
  // done (the server answered with an error) and may have been done (the
  // answer was lost). It shows while the task's stack is empty and goes when
  // the next code is scanned.
  void outcome_data()
  {
    QTest::addColumn<TFlow>("flow");
    QTest::addColumn<TFault>("fault");
    QTest::addColumn<TOutcomeKind>("kind");
    QTest::addColumn<QString>("text");

    // An answer lost: the terminal reads back what the server holds (this
    // shop keeps nothing: not booked), or says where to check.
    const TOutcomeKind notBooked = TOutcomeKind::Refused;
    const TOutcomeKind uncertain = TOutcomeKind::Uncertain;
    const QString checked = u"\u2717 Not booked (checked with the server)"_s;
    const QList<std::tuple<TFlow, const char *, QString, TOutcomeKind, QString>> bookings{
      {TFlow::LocateStock, "locate stock", u"\u2713 Booked 3 \u00D7 P1 Garden hose IN to A-01"_s, uncertain,
       u"? May have been booked: check the stock at location A-01 at the back office before booking again"_s},
      {TFlow::ScannerLink, "scanner link", u"\u2713 3 \u00D7 P1 Garden hose added to the scanner list"_s, uncertain,
       u"? May have been booked: check the scanner list at the back office before booking again"_s},
      {TFlow::Pick, "pick", u"\u2713 Picked 3 \u00D7 P1 at A-01 \u2014 1 line to go"_s, notBooked, checked},
      // 3 units of packs of 12, in the test's German locale.
      {TFlow::DeliverLine, "order line delivery", u"\u2713 0,25 packs of P1 delivered on order 5002, line 3"_s,
       notBooked, checked},
      {TFlow::LabelRequest, "label request", u"\u2713 3 labels queued for P1"_s, notBooked, checked},
      {TFlow::ClearAll, "clear all", u"\u2713 All labels of U7 cleared"_s, uncertain,
       u"? May have been booked: clearing again does no harm until the next label request"_s},
      {TFlow::NewBarcode, "new barcode", u"\u2713 Barcode NEW1 added to 101 Blue Pen"_s, notBooked, checked},
    };
    for (const auto &[flow, name, done, lostKind, lost] : bookings) {
      QTest::addRow("%s, done", name) << flow << TFault::None << TOutcomeKind::Success << done;
      QTest::addRow("%s, refused", name) << flow << TFault::Html500 << TOutcomeKind::Refused
                                         << u"\u2717 Not booked: HTTP Error 500 Internal Server Error"_s;
      QTest::addRow("%s, answer lost", name) << flow << TFault::ResetMidReply << lostKind << lost;
    }
  }

  void outcome()
  {
    QFETCH(TFlow, flow);
    QFETCH(TFault, fault);
    QFETCH(TOutcomeKind, kind);
    QFETCH(QString, text);

    CHECKED(Open(flow));
    CHECKED(Reach());
    CHECKED(Prepare());
    if (fault != TFault::None)
      fServer->SetFault(fault, RequestUnderTest(flow));
    CHECKED(Send(Entry()));
    Settle();

    QPointer<TScanForm> host = Host();
    QVERIFY(host);
    TOutcomeLine *line = host->OutcomeLine();
    QVERIFY(line);
    QVERIFY(line->HasOutcome());
    QTRY_VERIFY2(line->FullText().startsWith(text), qPrintable(line->FullText()));
    QCOMPARE(line->Kind(), kind);
    // Large while the code field is alone on the screen; compact above the
    // error's overlay, and in view there too.
    QVERIFY(line->isVisibleTo(fHost->Window()));
    QCOMPARE(line->IsCompact(), !host->Layers()->IsEmpty());

    if (!host->Layers()->IsEmpty())
      return;
    fServer->ClearFault();
    QTRY_COMPARE(QApplication::focusWidget(), CodeEdit());
    // The next product's card ends it.
    CHECKED(Enter(CodeEdit(), u"P1"_s));
    QTRY_VERIFY(!line->HasOutcome());
    QVERIFY(!line->isVisibleTo(fHost->Window()));
    Settle();
  }

  // The last outcome stays in view beside a not-found overlay (a quantity
  // typed again after its booking, into the product field), compact, until
  // the next product's card is shown.
  void outcomeStaysBesideNotFound()
  {
    CHECKED(Open(TFlow::LocateStock));
    CHECKED(Reach());
    CHECKED(Send(Entry()));
    Settle();
    TOutcomeLine *line = Host()->OutcomeLine();
    QVERIFY(line->HasOutcome());
    QCOMPARE(line->Kind(), TOutcomeKind::Success);
    const QString booked = line->FullText();
    QVERIFY(!line->IsCompact());

    QTRY_COMPARE(QApplication::focusWidget(), CodeEdit());
    CHECKED(Enter(CodeEdit(), u"2"_s));
    Settle();
    QCOMPARE(OverlayText(Host()), u"Not Found"_s);
    QCOMPARE(line->FullText(), booked);
    QVERIFY(line->isVisibleTo(fHost->Window()));
    QVERIFY(line->IsCompact());

    Host()->Layers()->RemoveAll();
    Settle();
    QVERIFY(!line->IsCompact());
    QTRY_COMPARE(QApplication::focusWidget(), CodeEdit());
    CHECKED(Enter(CodeEdit(), u"P1"_s));
    QTRY_VERIFY(!line->HasOutcome());
  }

  // Every booking's record gets its outcome in the shift log, also when the
  // screen that made it has gone before the server answered: the request
  // lock is held until the screens are closed.
  void outcomeAfterClose_data()
  {
    QTest::addColumn<TFlow>("flow");
    QTest::addColumn<TFault>("fault");
    QTest::addColumn<TBookingOutcome>("outcome");
    QTest::addColumn<QString>("sentence");  // its start

    const QList<std::pair<TFlow, const char *>> bookings{{TFlow::LocateStock, "locate stock"},
                                                         {TFlow::ScannerLink, "scanner link"},
                                                         {TFlow::Pick, "pick"},
                                                         {TFlow::DeliverLine, "order line delivery"},
                                                         {TFlow::LabelRequest, "label request"},
                                                         {TFlow::ClearAll, "clear all"},
                                                         {TFlow::NewBarcode, "new barcode"}};
    for (const auto &[flow, name] : bookings) {
      QTest::addRow("%s, done", name) << flow << TFault::None << TBookingOutcome::Booked << QString();
      QTest::addRow("%s, refused", name) << flow << TFault::Html500 << TBookingOutcome::Refused
                                         << u"Not booked: HTTP Error 500 Internal Server Error"_s;
      QTest::addRow("%s, not sent", name)
        << flow << TFault::Refused << TBookingOutcome::NotSent << u"Not booked: no connection"_s;
      QTest::addRow("%s, answer lost", name) << flow << TFault::ResetMidReply << TBookingOutcome::Uncertain
                                             << u"May have been booked: check before booking again"_s;
    }
  }

  void outcomeAfterClose()
  {
    QFETCH(TFlow, flow);
    QFETCH(TFault, fault);
    QFETCH(TBookingOutcome, outcome);
    QFETCH(QString, sentence);

    CHECKED(Open(flow));
    CHECKED(Reach());
    CHECKED(Prepare());
    TLockHolder holder;
    QTRY_VERIFY(holder.Holding());
    if (fault != TFault::None)
      fServer->SetFault(fault, RequestUnderTest(flow));
    TShiftLog::Instance().Clear();
    CHECKED(Send(Entry()));
    QTRY_COMPARE(TShiftLog::Instance().Records().size(), size_t(1));
    const std::shared_ptr<const TBookingRecord> record = TShiftLog::Instance().Records().front();
    QCOMPARE(record->Outcome(), TBookingOutcome::Pending);

    fHost->Layers()->RemoveAll();  // back to the menu
    TUiQueue::Drain();
    QVERIFY(!fForm);
    QSignalSpy unseen(&TShiftLog::Instance(), &TShiftLog::Unseen);
    holder.Release();
    Settle();

    QCOMPARE(record->Outcome(), outcome);
    // Nobody saw it on the task: told on, for the menu to show.
    QVERIFY(!unseen.isEmpty());
    QCOMPARE(unseen.first().first().value<std::shared_ptr<const TBookingRecord>>(), record);
    QVERIFY2(record->Sentence().startsWith(sentence) && !record->Sentence().isEmpty(), qPrintable(record->Sentence()));
    QCOMPARE(RecordText(*record), ExpectedRecord(flow));
    QCOMPARE(TShiftLog::Instance().Records().front(), record);
  }

  // A booking whose answer was lost (the server applied it, then closed the
  // connection) or came back as bytes that are not HTTP: the terminal reads
  // back once, by itself, what the server holds where a read exists, and
  // the outcome line and the shift's list say what it found. The write
  // reaches the server exactly once.
  void readBack_data()
  {
    QTest::addColumn<TFlow>("flow");
    QTest::addColumn<TFault>("fault");
    QTest::addColumn<bool>("applied");  // the server keeps what was sent
    QTest::addColumn<TBookingCheck>("check");
    QTest::addColumn<TOutcomeKind>("kind");
    QTest::addColumn<QString>("line");  // the outcome line's sentence
    QTest::addColumn<int>("reads");
    QTest::addColumn<QString>("offer");  // the offer button's text, if any

    const QString booked = u"Booked (checked with the server)"_s;
    const QString notBooked = u"Not booked (checked with the server)"_s;
    const QList<std::pair<TFault, const char *>> faults{{TFault::ClosedBeforeReply, "lost"},
                                                        {TFault::NotHttp, "garbled"}};
    for (const auto &[fault, answer] : faults) {
      for (const auto &[flow, name] : Bookings()) {
        switch (flow) {
        case TFlow::LocateStock:
          QTest::addRow("%s, %s", name, answer)
            << flow << fault << true << TBookingCheck::NotCheckable << TOutcomeKind::Uncertain
            << u"May have been booked: check the stock at location A-01 at the back office before booking again"_s << 0
            << QString();
          break;
        case TFlow::ScannerLink:
          QTest::addRow("%s, %s", name, answer)
            << flow << fault << true << TBookingCheck::NotCheckable << TOutcomeKind::Uncertain
            << u"May have been booked: check the scanner list at the back office before booking again"_s << 0
            << QString();
          break;
        case TFlow::ClearAll:
          QTest::addRow("%s, %s", name, answer)
            << flow << fault << true << TBookingCheck::NotCheckable << TOutcomeKind::Uncertain
            << u"May have been booked: clearing again does no harm until the next label request"_s << 0
            << u"Clear All Again"_s;
          break;
        default:
          QTest::addRow("%s, %s, booked", name, answer)
            << flow << fault << true << TBookingCheck::Booked << TOutcomeKind::Success << booked << 1 << QString();
          QTest::addRow("%s, %s, not booked", name, answer)
            << flow << fault << false << TBookingCheck::NotBooked << TOutcomeKind::Refused << notBooked << 1
            << (flow == TFlow::DeliverLine ? u"Send Again"_s : QString());
        }
      }
    }
  }

  void readBack()
  {
    QFETCH(TFlow, flow);
    QFETCH(TFault, fault);
    QFETCH(bool, applied);
    QFETCH(TBookingCheck, check);
    QFETCH(TOutcomeKind, kind);
    QFETCH(QString, line);
    QFETCH(int, reads);
    QFETCH(QString, offer);

    CHECKED(Open(flow));
    CHECKED(Reach());
    CHECKED(Prepare());
    gKeepsBookings = applied;
    const TFaultServer::TMatcher underTest = RequestUnderTest(flow);
    const TFaultServer::TMatcher readBack = ReadBackRequest(flow);
    const int readsBefore = fServer->Count(readBack);
    fServer->SetFault(fault, underTest);
    TShiftLog::Instance().Clear();
    fCapture.Sounds.clear();

    CHECKED(Send(Entry()));
    QTRY_COMPARE(TShiftLog::Instance().Records().size(), size_t(1));
    const std::shared_ptr<const TBookingRecord> record = TShiftLog::Instance().Records().front();
    QTRY_COMPARE(record->Check(), check);
    Settle();

    QCOMPARE(record->Outcome(), TBookingOutcome::Uncertain);
    QCOMPARE(fServer->Count(underTest), 1);
    QCOMPARE(fServer->Count(readBack) - readsBefore, reads);
    // Shown on the task's outcome line (compact beside the error's overlay
    // while that is up), with the sound of what was found.
    TScanForm *outcomes = Host()->OutcomeForm();
    QVERIFY(outcomes);
    TOutcomeLine *shown = outcomes->OutcomeLine();
    QVERIFY(shown->HasOutcome());
    QCOMPARE(shown->Kind(), kind);
    QCOMPARE(shown->Sentence(), line);
    if (check == TBookingCheck::Booked)
      QCOMPARE(fCapture.Sounds.last(), TBeepType::Good);
    else
      QCOMPARE(fCapture.Sounds.last(), TBeepType::Bad);
    QCOMPARE(outcomes->OfferButton()->isVisibleTo(fHost->Window()), !offer.isEmpty());
    if (!offer.isEmpty())
      QCOMPARE(outcomes->OfferButton()->text(), offer);
    // Listed the same way, in place.
    const QString listed = TShiftOutcomesModel::Text(*record);
    QVERIFY2(listed.contains(u"May have been booked"_s), qPrintable(listed));
    const QString checked = check == TBookingCheck::NotCheckable ? u"Not checkable: "_s : u"Check: "_s;
    QVERIFY2(listed.contains(checked), qPrintable(listed));
    QVERIFY2(listed.contains(record->CheckSentence()), qPrintable(listed));
  }

  // Another terminal changed the same figure while the answer was lost: the
  // figures fit neither booked nor not booked, and the check says what the
  // server shows instead of guessing.
  void readBackFindsAnotherTerminalsFigure_data()
  {
    QTest::addColumn<TFlow>("flow");
    QTest::addColumn<QString>("sentence");
    QTest::newRow("label request")
      << TFlow::LabelRequest
      << u"The server shows 5 labels queued for PLU 101 (0 before, 3 sent): check before booking again"_s;
    QTest::newRow("pick") << TFlow::Pick
                          << u"The server shows 5 picked of PLU 101 on picking list 7 (0 before, 3 sent): check "
                             u"before booking again"_s;
    QTest::newRow("order line delivery")
      << TFlow::DeliverLine
      << u"The server shows 2,25 packs delivered on order 5002, line 3 (0 before, 0,25 sent): check before booking "
         u"again"_s;
  }

  void readBackFindsAnotherTerminalsFigure()
  {
    QFETCH(TFlow, flow);
    QFETCH(QString, sentence);

    CHECKED(Open(flow));
    CHECKED(Reach());
    gKeepsBookings = true;
    // Meanwhile, on another terminal.
    gServerPicked = 2;
    gServerDelivery = 2;
    {
      const std::lock_guard lock(gKeptLock);
      gKept.Labels = 2;
    }
    fServer->SetFault(TFault::ClosedBeforeReply, RequestUnderTest(flow));
    TShiftLog::Instance().Clear();
    CHECKED(Send(Entry()));
    QTRY_COMPARE(TShiftLog::Instance().Records().size(), size_t(1));
    const std::shared_ptr<const TBookingRecord> record = TShiftLog::Instance().Records().front();
    QTRY_COMPARE(record->Check(), TBookingCheck::Unclear);
    Settle();
    QCOMPARE(record->CheckSentence(), sentence);
    TOutcomeLine *line = Host()->OutcomeForm()->OutcomeLine();
    QCOMPARE(line->Kind(), TOutcomeKind::Uncertain);
    QCOMPARE(line->Sentence(), sentence);
    QCOMPARE(fServer->Count(RequestUnderTest(flow)), 1);
  }

  // A check that waits for the connection, overtaken by a later booking of
  // the same figure: the server's figure may then include the later one and
  // prove nothing, so the check ends unclear without a read. A check of
  // another figure is not touched.
  void readBackOvertakenByALaterBooking()
  {
    CHECKED(Open(TFlow::Pick));
    CHECKED(GoOffline());
    const auto pick = [](qint32 plu) {
      auto record =
        std::make_shared<TBookingRecord>(TBookingRecord::TPick{7, 0, plu, u"A-01"_s, TCurrency::FromInt(3), {}, {}, {}},
                                         u"Picking List"_s, QDateTime::currentDateTime());
      record->Report(TBookingOutcome::Uncertain, u"May have been booked: check before booking again"_s);
      return record;
    };
    const std::shared_ptr<TBookingRecord> overtaken = pick(101);
    const std::shared_ptr<TBookingRecord> other = pick(102);
    TReadBack::Start(overtaken, {});
    TReadBack::Start(other, {});
    QCOMPARE(overtaken->Check(), TBookingCheck::Checking);
    TReadBack::BookingStarted(*pick(101));
    const TFaultServer::TMatcher reads = ReadBackRequest(TFlow::Pick);
    const int readsBefore = fServer->Count(reads);

    CHECKED(ComeBack());
    QTRY_COMPARE(other->Check(), TBookingCheck::NotBooked);
    QCOMPARE(overtaken->Check(), TBookingCheck::Unclear);
    QCOMPARE(overtaken->CheckSentence(),
             u"Booked again before the server could be asked: check at the back office before booking again"_s);
    QCOMPARE(fServer->Count(reads) - readsBefore, 1);
  }

  // An order line found not booked, or a Clear All whose answer was lost:
  // sent again only when the worker says so, after a question, once. A
  // later label request ends the offer of the Clear All.
  void sendAgainOnlyWhenAsked_data()
  {
    QTest::addColumn<TFlow>("flow");
    QTest::addColumn<QString>("question");
    QTest::newRow("order line delivery") << TFlow::DeliverLine << u"Deliver 0,25 Packs On Order 5002, Line 3 Again?"_s;
    QTest::newRow("clear all") << TFlow::ClearAll << u"Clear All Labels?"_s;
  }

  void sendAgainOnlyWhenAsked()
  {
    QFETCH(TFlow, flow);
    QFETCH(QString, question);

    CHECKED(Open(flow));
    CHECKED(Reach());
    CHECKED(Prepare());
    const TFaultServer::TMatcher underTest = RequestUnderTest(flow);
    fServer->SetFault(TFault::ClosedBeforeReply, underTest);
    TShiftLog::Instance().Clear();
    CHECKED(Send(Entry()));
    TScanForm *outcomes = Host()->OutcomeForm();
    QTRY_VERIFY(outcomes->OfferButton()->isVisibleTo(fHost->Window()));
    fServer->ClearFault();
    Settle();
    QCOMPARE(fServer->Count(underTest), 1);  // nothing by itself

    // Clear the error's overlay first, as a worker would.
    while (!Host()->Layers()->IsEmpty()) {
      if (auto *card = qobject_cast<TScanForm *>(Host()->Layers()->GetLayer());
          card && card->Layers() && !card->Layers()->IsEmpty())
        card->Layers()->RemoveAll();
      else
        Host()->Layers()->RemoveAll();
    }
    Settle();
    QTest::mouseClick(outcomes->OfferButton(), Qt::LeftButton);
    auto *asked = GuiTest::Top<TMessageForm>(outcomes->Layers());
    QVERIFY(asked);
    QCOMPARE(asked->Message(), question);
    asked->NoButtonClick();
    Settle();
    QCOMPARE(fServer->Count(underTest), 1);
    QVERIFY(outcomes->OfferButton()->isVisibleTo(fHost->Window()));

    QTest::mouseClick(outcomes->OfferButton(), Qt::LeftButton);
    asked = GuiTest::Top<TMessageForm>(outcomes->Layers());
    QVERIFY(asked);
    asked->YesButtonClick();
    Settle();
    QCOMPARE(fServer->Count(underTest), 2);
    QVERIFY(!outcomes->OfferButton()->isVisibleTo(fHost->Window()));
    QCOMPARE(outcomes->OutcomeLine()->Kind(), TOutcomeKind::Success);
    if (flow == TFlow::DeliverLine)
      QCOMPARE(RecordText(*TShiftLog::Instance().Records().front()),
               u"Deliver Purchase Order: delivery order 5002 line 3 PLU 101 packs 0.25 before 0 sent 0.25"_s);
  }

  // A label request after a Clear All whose answer was lost ends the offer
  // to clear again: clearing would now delete the new labels.
  void clearAllOfferEndsWithALabelRequest()
  {
    CHECKED(Open(TFlow::ClearAll));
    CHECKED(Prepare());
    fServer->SetFault(TFault::ClosedBeforeReply, RequestUnderTest(TFlow::ClearAll));
    TShiftLog::Instance().Clear();
    CHECKED(Send(QString()));
    TScanForm *outcomes = Host()->OutcomeForm();
    QTRY_VERIFY(outcomes->OfferButton()->isVisibleTo(fHost->Window()));
    const std::shared_ptr<const TBookingRecord> cleared = TShiftLog::Instance().Records().front();
    fServer->ClearFault();
    fForm->Layers()->RemoveAll();
    Settle();

    fFlow = TFlow::LabelRequest;
    CHECKED(Reach());
    CHECKED(Send(Entry()));
    Settle();
    QCOMPARE(TShiftLog::Instance().Records().size(), size_t(2));
    QVERIFY(!cleared->ResendOffered());
    QCOMPARE(cleared->CheckSentence(), u"Check the label list at the back office before clearing again"_s);
    QVERIFY(!outcomes->OfferButton()->isVisibleTo(fHost->Window()));
    QVERIFY(TShiftOutcomesModel::Text(*cleared).contains(cleared->CheckSentence()));
  }

  // While the terminal is offline, a scan or Enter that would call the
  // server is answered at once with the warning and nothing is sent, now or
  // when the connection is back; the field keeps its entry and the focus.
  // Once the banner is gone, the user's next try goes through once.
  void refusedWhileOffline_data()
  {
    QTest::addColumn<TFlow>("flow");
    QTest::newRow("lookup") << TFlow::Lookup;
    QTest::newRow("fetch order") << TFlow::FetchOrder;
    for (const auto &[flow, name] : Bookings())
      QTest::newRow(name) << flow;
  }

  void refusedWhileOffline()
  {
    QFETCH(TFlow, flow);

    CHECKED(Open(flow));
    CHECKED(Reach());
    CHECKED(Prepare());
    const TFaultServer::TMatcher underTest = RequestUnderTest(flow);
    QPointer<TScanForm> sender = Sender();
    const size_t records = TShiftLog::Instance().Records().size();
    CHECKED(GoOffline());
    fCapture.Sounds.clear();

    CHECKED(Send(Entry()));
    Settle();

    QCOMPARE(fServer->Count(underTest), 0);
    QCOMPARE(BusyOverlays(), 0);
    QVERIFY(sender);
    QCOMPARE(OverlayText(sender), NoConnection());
    // A warning of the screen's own, not a request that failed.
    QCOMPARE(GuiTest::Top<TMessageForm>(sender->Layers())->Image()->Source(), u":/lottie/WarningLottie.json"_s);
    QCOMPARE(fCapture.Sounds, QList<TBeepType>{TBeepType::Bad});
    QCOMPARE(TShiftLog::Instance().Records().size(), records);  // nothing was tried
    if (IsBooking()) {
      TOutcomeLine *line = Host()->OutcomeLine();
      QVERIFY(line && line->HasOutcome());
      QCOMPARE(line->Kind(), TOutcomeKind::Refused);
      QCOMPARE(line->Sentence(), u"Not booked: no connection"_s);
    }
    if (!Entry().isEmpty() && flow != TFlow::NewBarcode) {
      QCOMPARE(Field()->text(), Entry());
      QVERIFY(Field()->isEnabled());
      QTRY_COMPARE(QApplication::focusWidget(), Field());
      QTRY_COMPARE(Field()->selectedText(), Entry());
    }

    CHECKED(ComeBack());
    QCOMPARE(fServer->Count(underTest), 0);  // nothing late
    CHECKED(SendAgain());
    Settle();
    QCOMPARE(fServer->Count(underTest), 1);
    QVERIFY2(ShowsDone(), qPrintable(OverlayText(Sender())));
  }

  // A booking whose request fails in a dead spot: "Not booked: no
  // connection" where it certainly never left (no connection came about),
  // "May have been booked" where it went out and no answer came. Either way
  // it is not sent again when the connection is back; the user's next Enter
  // books once more.
  void bookingInAnOutage_data()
  {
    QTest::addColumn<TFlow>("flow");
    QTest::addColumn<TFault>("fault");
    QTest::addColumn<TBookingOutcome>("outcome");
    QTest::addColumn<QString>("sentence");
    for (const auto &[flow, name] : Bookings()) {
      QTest::addRow("%s, no connection", name)
        << flow << TFault::Refused << TBookingOutcome::NotSent << u"Not booked: no connection"_s;
      QTest::addRow("%s, no answer", name) << flow << TFault::Silent << TBookingOutcome::Uncertain
                                           << u"May have been booked: check before booking again"_s;
    }
  }

  void bookingInAnOutage()
  {
    QFETCH(TFlow, flow);
    QFETCH(TFault, fault);
    QFETCH(TBookingOutcome, outcome);
    QFETCH(QString, sentence);

    fTimeouts = kShort;
    CHECKED(Open(flow));
    CHECKED(Reach());
    CHECKED(Prepare());
    const TFaultServer::TMatcher underTest = RequestUnderTest(flow);
    fServer->SetFault(fault, {});
    TShiftLog::Instance().Clear();
    CHECKED(Send(Entry()));
    QTRY_VERIFY_WITH_TIMEOUT(TConnectionState::IsOffline(), 15000);
    QTRY_COMPARE(TShiftLog::Instance().Records().size(), size_t(1));
    const std::shared_ptr<const TBookingRecord> record = TShiftLog::Instance().Records().front();
    QTRY_VERIFY_WITH_TIMEOUT(record->Outcome() != TBookingOutcome::Pending, 15000);
    Settle();
    QCOMPARE(record->Outcome(), outcome);
    QCOMPARE(record->Sentence(), sentence);
    TOutcomeLine *line = Host()->OutcomeLine();
    QVERIFY(line && line->HasOutcome());
    // Where it may have been booked, the line says what the terminal does
    // about it: it checks with the server once the connection is back, or
    // says where to check.
    if (outcome == TBookingOutcome::Uncertain)
      QVERIFY2(line->Sentence().startsWith(u"May have been booked: "_s), qPrintable(line->Sentence()));
    else
      QCOMPARE(line->Sentence(), sentence);
    const int arrived = fault == TFault::Silent ? 1 : 0;
    QCOMPARE(fServer->Count(underTest), arrived);

    CHECKED(ComeBack());
    QCOMPARE(fServer->Count(underTest), arrived);  // not sent again
    // Back online, the check of what may have been booked is made.
    if (record->Check() != TBookingCheck::None && record->Check() != TBookingCheck::NotCheckable) {
      QTRY_VERIFY(record->Check() != TBookingCheck::Checking);
      QVERIFY2(record->Check() != TBookingCheck::Unclear, qPrintable(record->CheckSentence()));
    }
    CHECKED(SendAgain());
    Settle();
    QCOMPARE(fServer->Count(underTest), arrived + 1);
    QVERIFY2(ShowsDone(), qPrintable(OverlayText(Sender())));
  }

  // A booking carries the time of the key press that asked for it and
  // leaves only in answer to it: one that has waited behind another request
  // past its time, or behind a request that found no connection, is not
  // sent, then or when the connection is back.
  void bookingNeverLeavesLate_data()
  {
    QTest::addColumn<TFlow>("flow");
    QTest::addColumn<bool>("outage");  // else: too late after its key press
    QTest::addColumn<QString>("sentence");
    for (const auto &[flow, name] : Bookings()) {
      QTest::addRow("%s, late", name)
        << flow << false << u"Not booked: Nothing was sent: the server took too long after the key was pressed."_s;
      QTest::addRow("%s, outage", name) << flow << true << u"Not booked: no connection"_s;
    }
  }

  void bookingNeverLeavesLate()
  {
    QFETCH(TFlow, flow);
    QFETCH(bool, outage);
    QFETCH(QString, sentence);

    fNow = std::chrono::steady_clock::now().time_since_epoch().count();
    TClient::SetClock(
      [this] { return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(fNow.load())); });
    CHECKED(Open(flow));
    CHECKED(Reach());
    CHECKED(Prepare());
    const TFaultServer::TMatcher underTest = RequestUnderTest(flow);
    TShiftLog::Instance().Clear();
    {
      TLockHolder holder(outage);
      QTRY_VERIFY(holder.Holding());
      CHECKED(Send(Entry()));
      QTRY_COMPARE(TClient::Waiting(), 1);  // the booking, behind the holder
      if (!outage)
        fNow += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                  std::chrono::milliseconds(TClient::Timings().BookingWindowMs + 1))
                  .count();
    }
    QTRY_COMPARE(TShiftLog::Instance().Records().size(), size_t(1));
    const std::shared_ptr<const TBookingRecord> record = TShiftLog::Instance().Records().front();
    QTRY_VERIFY(record->Outcome() != TBookingOutcome::Pending);
    QTRY_VERIFY_WITH_TIMEOUT(!TConnectionState::IsOffline(), 15000);
    Settle();

    QCOMPARE(fServer->Count(underTest), 0);
    QCOMPARE(record->Outcome(), TBookingOutcome::NotSent);
    QVERIFY2(record->Sentence().startsWith(sentence), qPrintable(record->Sentence()));
    QVERIFY(Field()->isEnabled() && !Field()->isReadOnly());

    CHECKED(SendAgain());
    Settle();
    QCOMPARE(fServer->Count(underTest), 1);
    QVERIFY2(ShowsDone(), qPrintable(OverlayText(Sender())));
  }

  // Back from an outage with a picking list or purchase order open: it is
  // fetched once more in the background, and what the server now holds
  // (here another terminal's booking of the line) shows in place: in the
  // line the open cards point into, their figures, and the progress list.
  // The card stays as the user left it, the quantity typed in its field.
  void orderFetchedAgainAfterAnOutage_data()
  {
    QTest::addColumn<TFlow>("flow");
    QTest::addColumn<QString>("figure");    // the open card's figure of the line
    QTest::addColumn<QString>("progress");  // the line in the progress list
    QTest::newRow("picking list") << TFlow::Pick << u"3"_s << u"P1 Garden hose: 3 / 10"_s;
    // Delivered before and now, in units of the pack of 12; packs in the list.
    QTest::newRow("purchase order") << TFlow::DeliverLine << u"108"_s << u"101 Blue Pen: 9 / 10"_s;
  }

  void orderFetchedAgainAfterAnOutage()
  {
    QFETCH(TFlow, flow);
    QFETCH(QString, figure);
    QFETCH(QString, progress);

    CHECKED(Open(flow));
    CHECKED(Reach());
    QPointer<TScanForm> card = Card();
    QTest::keyClicks(Field(), u"5"_s);  // typed, not entered
    const TFaultServer::TMatcher order = flow == TFlow::Pick ? TFaultServer::Matching("GET", "/picking/7")
                                                             : TFaultServer::Matching("GET", "/purchaseorder/5002");
    CHECKED(GoOffline());
    (flow == TFlow::Pick ? gServerPicked : gServerDelivery) = flow == TFlow::Pick ? 3 : 1;
    const int fetches = fServer->Count(order);

    CHECKED(ComeBack());
    QCOMPARE(fServer->Count(order), fetches + 1);
    QVERIFY(card);
    QCOMPARE(Card(), card.data());
    QCOMPARE(Field()->text(), u"5"_s);
    QCOMPARE(QApplication::focusWidget(), Field());
    if (flow == TFlow::Pick) {
      auto *location = qobject_cast<TPickingListItemLocationForm *>(Host()->Layers()->GetLayer());
      QVERIFY(location);
      QCOMPARE(location->PickedLabel()->text(), figure);
      QCOMPARE(qobject_cast<TPickingListForm *>(fForm)->Ledger()->PickingListLine(0).Picked, TCurrency::FromInt(3));
    } else {
      QCOMPARE(qobject_cast<TPurchaseOrderItemInfoForm *>(card)->PreviousLabel()->text(), figure);
      QCOMPARE(qobject_cast<TPurchaseOrderItemForm *>(Host())->Ledger()->PurchaseOrderLine(0).Delivery,
               TCurrency::FromInt(1));
    }
    // The progress list, once the card is closed.
    Host()->Layers()->RemoveAll();
    Settle();
    TOrderProgressList *list = flow == TFlow::Pick ? qobject_cast<TPickingListItemForm *>(Host())->Progress()
                                                   : qobject_cast<TPurchaseOrderItemForm *>(Host())->Progress();
    QCOMPARE(list->RowTexts(), QStringList{progress});
  }

  // The quantity rule, card by card: each of the five quantity cards refuses,
  // ignores or books a text alike, and looks up the same next product code
  // (exactly as typed, without a leading plus). TQuantityEntry's own table
  // has the rule in full; this one shows that every card goes through it.
  void quantityRule_data()
  {
    QTest::addColumn<TFlow>("flow");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("maxQuantity");
    QTest::addColumn<QString>("verdict");   // "invalid", "above", "zero" or "book"
    QTest::addColumn<QString>("nextCode");  // looked up after the booking

    struct TRow
    {
      const char *Name;
      QString Typed;
      int MaxQuantity;
      QString Verdict;
      QString NextCode;
    };
    const QList<TRow> rows{
      {"not a number", u"abc"_s, 0, u"invalid"_s, QString()},
      {"zero", u"0"_s, 0, u"zero"_s, QString()},
      {"a quantity", u"3"_s, 20, u"book"_s, QString()},
      {"above the maximum", u"21"_s, 20, u"above"_s, QString()},
      {"below 8 digits, above the maximum", u"1234567"_s, 20, u"above"_s, QString()},
      {"8 digits, no maximum", u"50123456"_s, 0, u"book"_s, u"50123456"_s},
      {"leading zeros", u"00123456"_s, 20, u"book"_s, u"00123456"_s},
      {"plus sign", u"+4006381333931"_s, 20, u"book"_s, u"4006381333931"_s},
      {"16 digits, no maximum", u"1234567890123456"_s, 0, u"book"_s, u"1234567890123456"_s},
    };
    const QList<std::pair<TFlow, const char *>> cards{{TFlow::LocateStock, "locate stock"},
                                                      {TFlow::ScannerLink, "scanner link"},
                                                      {TFlow::LabelRequest, "label request"},
                                                      {TFlow::Pick, "pick"},
                                                      {TFlow::DeliverLine, "order line delivery"}};
    for (const TRow &row : rows)
      for (const auto &[flow, name] : cards)
        QTest::addRow("%s, %s", row.Name, name) << flow << row.Typed << row.MaxQuantity << row.Verdict << row.NextCode;
  }

  void quantityRule()
  {
    QFETCH(TFlow, flow);
    QFETCH(QString, typed);
    QFETCH(int, maxQuantity);
    QFETCH(QString, verdict);
    QFETCH(QString, nextCode);

    Config().SetMaxQuantity(maxQuantity);
    CHECKED(Open(flow));
    CHECKED(Reach());
    QPointer<TScanForm> card = Card();
    const qsizetype before = fServer->Requests().size();
    CHECKED(Send(typed));
    Settle();
    const QList<TFaultServer::TRequest> sent = fServer->Requests().mid(before);

    if (verdict != u"book"_s) {
      QCOMPARE(sent.size(), 0);
      QVERIFY(card);
      const QString warning = verdict == u"invalid"_s ? u"Invalid Quantity"_s
        : verdict == u"above"_s                       ? u"Quantity Above Maximum 20"_s
                                                      : QString();
      QCOMPARE(OverlayText(card), warning);
      QTRY_COMPARE(QApplication::focusWidget(), Field());
      return;
    }
    const TFaultServer::TMatcher booking = RequestUnderTest(flow);
    QVERIFY(!sent.isEmpty());
    QVERIFY(booking(sent.first()));
    int bookings = 0;
    QStringList lookedUp;
    for (const TFaultServer::TRequest &r : sent) {
      bookings += booking(r) ? 1 : 0;
      if (r.Method == "GET" && r.Path == "/product")
        lookedUp << QUrlQuery(QString::fromUtf8(r.Query)).queryItemValue(u"code"_s, QUrl::FullyDecoded);
    }
    QCOMPARE(bookings, 1);
    QCOMPARE(lookedUp, nextCode.isEmpty() ? QStringList() : QStringList{nextCode});
  }

  // A product code scanned into a quantity, count or price field is never a
  // number: with no maximum set, an EAN-13 or an EAN-8 scanned into each
  // card books what the field held (the preset 1) once and looks the code up
  // next; no number of a code's size reaches the server as a quantity.
  void scannedCodeIsNoQuantity_data()
  {
    QTest::addColumn<TFlow>("flow");
    QTest::addColumn<QString>("code");
    const QList<std::pair<TFlow, const char *>> cards{{TFlow::LocateStock, "locate stock"},
                                                      {TFlow::ScannerLink, "scanner link"},
                                                      {TFlow::LabelRequest, "label request"},
                                                      {TFlow::Pick, "pick"},
                                                      {TFlow::DeliverLine, "order line delivery"}};
    for (const auto &[flow, name] : cards) {
      QTest::addRow("EAN-13, %s", name) << flow << u"5012345678900"_s;
      QTest::addRow("EAN-8, %s", name) << flow << u"96385074"_s;
    }
  }

  void scannedCodeIsNoQuantity()
  {
    QFETCH(TFlow, flow);
    QFETCH(QString, code);

    Config().SetMaxQuantity(0);
    CHECKED(Open(flow));
    CHECKED(Reach());
    QLineEdit *field = Field();
    QTRY_COMPARE(QApplication::focusWidget(), field);
    QCOMPARE(field->text(), u"1"_s);
    const qsizetype before = fServer->Requests().size();
    TEditBehaviour::Deliver(field, {code, TEntryKind::Scanned, TEntryEnd::Enter});
    Settle();
    const QList<TFaultServer::TRequest> sent = fServer->Requests().mid(before);

    const TFaultServer::TMatcher booking = RequestUnderTest(flow);
    const QRegularExpression codeSized(u"\\d{8,}"_s);
    int bookings = 0;
    QStringList lookedUp;
    for (const TFaultServer::TRequest &r : sent) {
      if (booking(r)) {
        ++bookings;
        QVERIFY2(!codeSized.match(QString::fromUtf8(r.Body)).hasMatch(), r.Body.constData());
      }
      if (r.Method == "GET" && r.Path == "/product")
        lookedUp << QUrlQuery(QString::fromUtf8(r.Query)).queryItemValue(u"code"_s, QUrl::FullyDecoded);
    }
    QCOMPARE(bookings, 1);
    QCOMPARE(lookedUp, QStringList{code});
  }
};

TARNSCAN_GUI_TEST_MAIN_LOCALE(TFaultsTest, "de_DE")

#include "tst_faults.moc"
