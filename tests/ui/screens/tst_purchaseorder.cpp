// The purchase order delivery screens, typed into like a scanner against a
// real local HTTP server that plays a small shop and records every request.
#include "guitestmain.h"
#include "recordingserver.h"
#include "session.h"

#include "events/client.h"
#include "events/events.h"
#include "events/uiqueue.h"
#include "screens/orders/deliverpurchaseorderform.h"
#include "screens/orders/orderprogresslist.h"
#include "screens/orders/productitemform.h"
#include "screens/orders/purchaseorderiteminfoform.h"
#include "screens/orders/purchaseorderitemform.h"
#include "screens/orders/selectproductform.h"
#include "screens/productinfoform.h"
#include "settings/config.h"
#include "shell/appsetup.h"
#include "shell/beeper.h"
#include "shell/layers.h"
#include "mainwindow/mainform.h"
#include "shell/messageform.h"
#include "shell/outcomeline.h"
#include "web/webpurchaseorder.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>

#include <cmath>
#include <map>
#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;
using ScannerInput::Settle;

namespace {

// One order line as the server sends it.
struct TLine
{
  int Count;
  int PLUCode;
  const char *Delivery;
  const char *Delivered;
  const char *PackQty;
  const char *Qty;
  const char *Descr1;
};

QByteArray OrderJson(int number, const QList<TLine> &lines)
{
  QByteArray json = "{\"PURCHORDNO\":" + QByteArray::number(number) + ",\"Line\":[";
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const TLine &l = lines[i];
    json += (i ? "," : "") + QByteArray("{\"COUNT\":") + QByteArray::number(l.Count) +
      ",\"PLUCODE\":" + QByteArray::number(l.PLUCode) + ",\"DELIVERY\":" + l.Delivery +
      ",\"DELIVERED\":" + l.Delivered + ",\"PACKQTY\":" + l.PackQty + ",\"QTY\":" + l.Qty + ",\"DESCR1\":\"" +
      l.Descr1 + "\",\"DESCR2\":\"Box\"}";
  }
  return json + "]}";
}

QByteArray ProductJson(int plu, const char *stockCode, const char *descr1)
{
  return GuiTest::ProductJson({.Plu = plu,
                               .StockCode = stockCode,
                               .Descr1 = descr1,
                               .Descr2 = "",
                               .Prices = R"("COSTPRICE":1,"SELLPRICE":2,"WEBPRICE":2)",
                               .Stock = ""});
}

// The worked example: pack size 12, 10 packs ordered, 8 delivered before.
const TLine kPen{3, 101, "0", "8", "12", "10", "Blue Pen"};
const TLine kInk{4, 202, "0", "0", "6", "1000", "Black Ink"};

// A small shop behind the recording server: orders by number, products by
// code; an added barcode makes its code known.
class TOrderShop
{
public:
  void AddOrder(int number, const QByteArray &json)
  {
    Locked([&] { fOrders[number] = json; });
  }
  void AddProduct(const QString &code, int plu, const QByteArray &json)
  {
    Locked([&] {
      fCodes[code] = plu;
      fProducts[plu] = json;
    });
  }
  void SetPutStatus(int status)
  {
    Locked([&] { fPutStatus = status; });
  }
  void SetBarcodeStatus(int status)
  {
    Locked([&] { fBarcodeStatus = status; });
  }
  void SetOrderStatus(int status)
  {
    Locked([&] { fOrderStatus = status; });
  }

  TRecordingServer::TReply Answer(const TRecordingServer::TRequest &r)
  {
    const std::lock_guard<std::mutex> lock(fLock);
    const QString path = QString::fromUtf8(r.Path);
    if (r.Method == "GET" && path.startsWith(u"/purchaseorder/"_s)) {
      if (fOrderStatus)
        return TRecordingServer::Status(fOrderStatus);
      const auto it = fOrders.find(path.mid(15).toInt());
      return it == fOrders.end() ? TRecordingServer::Status(404) : TRecordingServer::Json(it->second);
    }
    if (r.Method == "GET" && path == u"/product"_s) {
      const QString code = QUrlQuery(QString::fromUtf8(r.Query)).queryItemValue(u"code"_s, QUrl::FullyDecoded);
      const auto it = fCodes.find(code);
      return it == fCodes.end() ? TRecordingServer::Status(404) : TRecordingServer::Json(fProducts[it->second]);
    }
    if (r.Method == "PUT" && path.startsWith(u"/purchaseorder/"_s))
      return fPutStatus == 200 ? TRecordingServer::Json("{}") : TRecordingServer::Status(fPutStatus);
    if (r.Method == "POST" && path == u"/barcode"_s) {
      if (fBarcodeStatus != 200)
        return TRecordingServer::Status(fBarcodeStatus);
      const QJsonObject body = QJsonDocument::fromJson(r.Body).object();
      fCodes[body[u"BARCODE"_s].toString()] = body[u"PLUCODE"_s].toInt();
      return TRecordingServer::Json("{}");
    }
    return TRecordingServer::Status(400);
  }

private:
  template <class F> void Locked(F f)
  {
    const std::lock_guard<std::mutex> lock(fLock);
    f();
  }

  std::mutex fLock;
  std::map<int, QByteArray> fOrders;
  std::map<QString, int> fCodes;
  std::map<int, QByteArray> fProducts;
  int fPutStatus = 200;
  int fBarcodeStatus = 200;
  int fOrderStatus = 0;
};

// What the top of a stack is: "busy", "notfound", "question", "warning:<text>",
// "error", "select", "card", "info", "item" or "-".
QString Top(TLayers *layers)
{
  TScreen *top = layers ? layers->GetLayer() : nullptr;
  if (auto *message = qobject_cast<TMessageForm *>(top)) {
    if (message->Message() == u"Please Wait..."_s)
      return u"busy"_s;
    if (message->Message() == u"Not Found"_s)
      return u"notfound"_s;
    if (message->ButtonsVisible())
      return u"question:"_s + message->Message();
    return u"message:"_s + message->Message();
  }
  if (qobject_cast<TSelectProductForm *>(top))
    return u"select"_s;
  if (qobject_cast<TProductInfoForm *>(top))
    return u"card"_s;
  if (qobject_cast<TPurchaseOrderItemInfoForm *>(top))
    return u"info"_s;
  if (qobject_cast<TPurchaseOrderItemForm *>(top))
    return u"item"_s;
  return top ? u"other"_s : u"-"_s;
}

}  // namespace

class TPurchaseOrderTest : public QObject
{
  Q_OBJECT

private:
  std::unique_ptr<GuiTest::TCapture> fCapture;  // made once the program's look replaced the error report
  std::unique_ptr<GuiTest::TSession> fSession;  // with it
  TOrderShop *fShop = nullptr;                  // kept by fSession
  TRecordingServer *fServer = nullptr;          // kept by fSession, answers from fShop
  GuiTest::TScreenHost *fHost = nullptr;        // kept by fSession
  QPointer<TDeliverPurchaseOrderForm> fForm;

  QStringList Sent() const { return GuiTest::RequestLines(fServer->Requests()); }

  static void Type(QLineEdit *edit, const QString &text)
  {
    edit->selectAll();
    edit->del();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
  }

  TPurchaseOrderItemForm *Item() const { return qobject_cast<TPurchaseOrderItemForm *>(fForm->Layers()->GetLayer()); }
  TPurchaseOrderItemInfoForm *Info() const
  {
    return Item() ? qobject_cast<TPurchaseOrderItemInfoForm *>(Item()->Layers()->GetLayer()) : nullptr;
  }
  TSelectProductForm *Select() const
  {
    return Item() ? qobject_cast<TSelectProductForm *>(Item()->Layers()->GetLayer()) : nullptr;
  }
  // Enter the number and wait for the product scan screen.
  void OpenOrder(int number)
  {
    Type(fForm->PONoEdit(), QString::number(number));
    QTRY_VERIFY(Item());
    Settle();
    QVERIFY(Item()->CodeEdit()->hasFocus());
  }

  // Scan a code on the product scan screen and wait for the quantity card.
  void OpenLine(const QString &code)
  {
    QPointer<TPurchaseOrderItemInfoForm> previous = Info();
    Type(Item()->CodeEdit(), code);
    QTRY_VERIFY(previous.isNull() && Info());
    Settle();
    QVERIFY(Info()->UnitQtyEdit()->hasFocus());
  }

  // The lines of the open order: caught from the order event as it passes.
  std::shared_ptr<const IPurchaseOrderEvent> fOrderEvent;
  TEventSubscription fOrderWatch;

  // A line's Delivery total, as the order's ledger keeps it.
  TCurrency Delivery(int index) const { return Item()->Ledger()->Total(index); }

private slots:
  void initTestCase()
  {
    SetUpApplication(*qApp);  // the program's look: the cards are checked as painted
    fCapture = std::make_unique<GuiTest::TCapture>();
    fSession = std::make_unique<GuiTest::TSession>(*fCapture);
    fSession->AddStep(GuiTest::TSession::TStage::Settled, [this] {
      Bus().Unsubscribe(fOrderWatch);
      fOrderEvent.reset();
    });
  }

  void init()
  {
    fShop = fSession->Keep(std::make_unique<TOrderShop>());
    fServer = fSession->Keep(std::make_unique<TRecordingServer>());
    fServer->SetHandler([shop = fShop](const TRecordingServer::TRequest &r) { return shop->Answer(r); });
    GuiTest::ResetSettings(fServer->BaseURL());

    fShop->AddOrder(5002, OrderJson(5002, {kPen, kInk}));
    fShop->AddProduct(u"4006381333931"_s, 101, ProductJson(101, "A100", "Blue Pen"));
    fShop->AddProduct(u"INK"_s, 202, ProductJson(202, "B200", "Black Ink"));
    fShop->AddProduct(u"MUG"_s, 303, ProductJson(303, "C300", "Tea Mug"));

    fOrderWatch = Bus().Subscribe<IPurchaseOrderEvent>(
      TDeliveryMode::Sync,
      std::function<void(const TEventPtr<IPurchaseOrderEvent> &)>(
        [this](const TEventPtr<IPurchaseOrderEvent> &event) { fOrderEvent = event; }));

    fHost = fSession->Open();
    fForm = fHost->Open(new TDeliverPurchaseOrderForm(fHost->Window()));
    QVERIFY(fForm->PONoEdit()->hasFocus());
    QCOMPARE(fForm->Caption(), u"Deliver Purchase Order"_s);
    fCapture->Sounds.clear();
    fCapture->Reports.clear();
  }

  void cleanup() { fSession->End(); }

  // Order, product, quantity, and back to an empty code field: the exact
  // requests, the card's figures, the sounds, the line's new Delivery.
  void deliveryFlow()
  {
    OpenOrder(5002);
    QCOMPARE(fCapture->Sounds, QList<TBeepType>{TBeepType::Good});
    OpenLine(u"4006381333931"_s);
    QCOMPARE(fCapture->Sounds, (QList<TBeepType>{TBeepType::Good, TBeepType::Good}));

    TPurchaseOrderItemInfoForm *info = Info();
    QCOMPARE(info->PreviousLabel()->text(), u"96"_s);
    QCOMPARE(info->OrderedLabel()->text(), u"120"_s);
    QCOMPARE(info->PackQtyLabel()->text(), u"12"_s);
    QCOMPARE(info->UnitQtyEdit()->text(), u"1"_s);
    QCOMPARE(info->UnitQtyEdit()->selectedText(), u"1"_s);
    QCOMPARE(Top(info->Layers()), u"card"_s);  // the product card below the entry

    Type(info->UnitQtyEdit(), u"24"_s);
    QTRY_VERIFY(Item()->Layers()->IsEmpty());
    Settle();
    QCOMPARE(Sent(),
             (QStringList{
               u"GET /purchaseorder/5002?embed=line"_s,
               u"GET /product?code=4006381333931&embed=stock,barcode,reordercode"_s,
               u"PUT /purchaseorder/5002/3 {\"Delivery\":2}"_s,
             }));
    QCOMPARE(Delivery(0), TCurrency::FromInt(2));
    QVERIFY(Item()->CodeEdit()->text().isEmpty());
    QVERIFY(Item()->CodeEdit()->hasFocus());
    QCOMPARE(fCapture->Sounds.size(), 2);  // the booking itself plays nothing

    // A card opened afterwards for the same line counts the booking.
    OpenLine(u"4006381333931"_s);
    QCOMPARE(Info()->PreviousLabel()->text(), u"120"_s);
  }

  // A case label (SSCC, the GTIN of the items inside, their count): the
  // items' EAN-13 is looked up and the line's card opens with the count
  // filled in and selected, so Enter books it.
  void caseLabel()
  {
    OpenOrder(5002);
    OpenLine(u"]C10010614141123456789702040063813339313724"_s);
    QCOMPARE(Info()->UnitQtyEdit()->text(), u"24"_s);
    QCOMPARE(Info()->UnitQtyEdit()->selectedText(), u"24"_s);

    QTest::keyClick(Info()->UnitQtyEdit(), Qt::Key_Return);
    QTRY_VERIFY(Item()->Layers()->IsEmpty());
    Settle();
    QCOMPARE(Sent(),
             (QStringList{
               u"GET /purchaseorder/5002?embed=line"_s,
               u"GET /product?code=4006381333931&embed=stock,barcode,reordercode"_s,
               u"PUT /purchaseorder/5002/3 {\"Delivery\":2}"_s,
             }));

    // The next scan is a plain code: its card starts at 1 again.
    OpenLine(u"4006381333931"_s);
    QCOMPARE(Info()->UnitQtyEdit()->text(), u"1"_s);
  }

  // Units to packs with pack size 12, 10 ordered, 8 delivered before.
  void overDelivery_data()
  {
    QTest::addColumn<QString>("delivered");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("question");  // empty: booked at once
    QTest::addColumn<QString>("sent");      // Delivery sent
    QTest::newRow("6: half a pack") << u"8"_s << u"6"_s << QString() << u"0.5"_s;
    QTest::newRow("24: equal to the order") << u"8"_s << u"24"_s << QString() << u"2"_s;
    QTest::newRow("36: one pack over") << u"8"_s << u"36"_s << u"Over Deliver By 1 Packs, Continue?"_s << u"3"_s;
    QTest::newRow("1: rounded to 4 places") << u"8"_s << u"1"_s << QString() << u"0.0833"_s;
    QTest::newRow("regional decimal comma") << u"8"_s << u"1,5"_s << QString() << u"0.125"_s;
    QTest::newRow("negative lowers it") << u"8"_s << u"-12"_s << QString() << u"-1"_s;
    QTest::newRow("negative, line already over")
      << u"12"_s << u"-12"_s << u"Over Deliver By 1 Packs, Continue?"_s << u"-1"_s;
    QTest::newRow("fraction over") << u"8"_s << u"30"_s << u"Over Deliver By 0,5 Packs, Continue?"_s << u"2.5"_s;
  }

  void overDelivery()
  {
    QFETCH(QString, delivered);
    QFETCH(QString, typed);
    QFETCH(QString, question);
    QFETCH(QString, sent);

    TLine pen = kPen;
    const QByteArray deliveredText = delivered.toUtf8();
    pen.Delivered = deliveredText.constData();
    fShop->AddOrder(5002, OrderJson(5002, {pen}));
    OpenOrder(5002);
    OpenLine(u"4006381333931"_s);
    fServer->ClearRequests();

    TPurchaseOrderItemInfoForm *info = Info();
    Type(info->UnitQtyEdit(), typed);
    if (!question.isEmpty()) {
      QTRY_VERIFY(info->MsgForm());
      Settle();
      QCOMPARE(info->MsgForm()->Message(), question);
      QVERIFY(!info->UnitQtyEdit()->isEnabled());
      QCOMPARE(fServer->RequestCount(), 0);  // nothing before the answer
      info->MsgForm()->YesButtonClick();
    }
    QTRY_VERIFY(Item()->Layers()->IsEmpty());
    Settle();
    QCOMPARE(Sent(), QStringList{u"PUT /purchaseorder/5002/3 {\"Delivery\":"_s + sent + u'}'});
    QCOMPARE(Delivery(0), TCurrency::FromJsonNumber(sent.toStdString()));
  }

  // While typing, beside the field: the packs the text would book, by the
  // booking's own reading and conversion (pack size 12, nothing delivered
  // yet, so the Delivery sent is exactly the packs shown).
  void packPreview_data()
  {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("preview");
    QTest::addColumn<QString>("sent");  // Delivery booked on Enter, or empty: nothing
    QTest::newRow("two and a half packs") << u"30"_s << u"= 2,5 packs"_s << u"2.5"_s;
    QTest::newRow("one pack") << u"12"_s << u"= 1 pack"_s << u"1"_s;
    QTest::newRow("a unit, four places") << u"1"_s << u"= 0,0833 packs"_s << u"0.0833"_s;
    QTest::newRow("regional decimal comma") << u"1,5"_s << u"= 0,125 packs"_s << u"0.125"_s;
    QTest::newRow("negative") << u"-6"_s << u"= -0,5 packs"_s << u"-0.5"_s;
    QTest::newRow("no number") << u"abc"_s << QString() << QString();
    QTest::newRow("zero") << u"0"_s << QString() << QString();
    QTest::newRow("empty") << QString() << QString() << QString();
  }

  void packPreview()
  {
    QFETCH(QString, typed);
    QFETCH(QString, preview);
    QFETCH(QString, sent);

    TLine pen = kPen;
    pen.Delivered = "0";
    pen.Qty = "100";
    fShop->AddOrder(5002, OrderJson(5002, {pen}));
    OpenOrder(5002);
    OpenLine(u"4006381333931"_s);
    TPurchaseOrderItemInfoForm *info = Info();
    QCOMPARE(info->PacksPreviewLabel()->text(), u"= 0,0833 packs"_s);  // the 1 the field starts with
    fServer->ClearRequests();

    info->UnitQtyEdit()->selectAll();
    info->UnitQtyEdit()->del();
    QTest::keyClicks(info->UnitQtyEdit(), typed);
    QCOMPARE(info->PacksPreviewLabel()->text(), preview);

    QTest::keyClick(info->UnitQtyEdit(), Qt::Key_Return);
    Settle();
    const QStringList requests = Sent();
    if (sent.isEmpty()) {
      QCOMPARE(requests.filter(u"PUT "_s), QStringList());
      return;
    }
    QVERIFY(!requests.isEmpty());
    QCOMPARE(requests.first(), u"PUT /purchaseorder/5002/3 {\"Delivery\":"_s + sent + u'}');
  }

  // With no card shown, the product scan screen lists the order's lines
  // with delivered / ordered packs from the order already fetched, and says
  // what the last booking did.
  void orderProgress()
  {
    OpenOrder(5002);
    TOrderProgressList *progress = Item()->Progress();
    QVERIFY(progress->isVisibleTo(fHost->Window()));
    QCOMPARE(progress->RowTexts(), (QStringList{u"101 Blue Pen: 8 / 10"_s, u"202 Black Ink: 0 / 1000"_s}));
    QVERIFY(!Item()->OutcomeLine()->HasOutcome());

    OpenLine(u"4006381333931"_s);
    QVERIFY(!progress->isVisibleTo(fHost->Window()));
    Type(Info()->UnitQtyEdit(), u"18"_s);
    QTRY_VERIFY(Item()->Layers()->IsEmpty());
    Settle();
    QVERIFY(progress->isVisibleTo(fHost->Window()));
    QCOMPARE(progress->RowTexts(), (QStringList{u"101 Blue Pen: 9,5 / 10"_s, u"202 Black Ink: 0 / 1000"_s}));
    TOutcomeLine *outcome = Item()->OutcomeLine();
    QVERIFY(outcome->isVisibleTo(fHost->Window()));
    QCOMPARE(outcome->text(), u"\u2713 1,5 packs of A100 delivered on order 5002, line 3"_s);
    // The order, the product and the booking: nothing fetched for the list.
    QCOMPARE(Sent().size(), 3);
  }

  // The field being filled has a border that stands out from an ordinary
  // field's (3 px, at least 3:1); behind an open question no field shows it.
  void focusBorder()
  {
    OpenOrder(5002);
    QLineEdit *code = Item()->CodeEdit();
    QLineEdit *number = fForm->PONoEdit();
    QTRY_VERIFY(code->hasFocus());
    const auto border = [](QLineEdit *edit) {
      const QImage image = edit->grab().toImage();
      const int y = image.height() / 2;
      QList<QRgb> columns;
      for (int x = 0; x < 5; ++x)
        columns << image.pixel(x, y);
      return columns;
    };
    const QList<QRgb> focused = border(code);
    const QList<QRgb> ordinary = border(number);
    const auto luminance = [](QRgb rgb) {
      const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
      };
      return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
    };
    const auto contrast = [&](QRgb a, QRgb b) {
      const double la = luminance(a), lb = luminance(b);
      return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    // Three columns of the accent, all of them far from the ordinary border.
    for (int x = 0; x < 3; ++x)
      QVERIFY2(contrast(focused[x], ordinary[0]) >= 3,
               qPrintable(u"column %1: %2"_s.arg(x).arg(contrast(focused[x], ordinary[0]))));
    QCOMPARE(focused[1], focused[0]);
    QCOMPARE(focused[2], focused[0]);
    QVERIFY(focused[3] != focused[0]);

    // An unknown code: the barcode question opens, the field keeps the
    // focus (keys wait for the answer) but shows none.
    Type(code, u"UNKNOWN1"_s);
    QTRY_VERIFY(Item()->MsgForm());
    Settle();
    QVERIFY(code->hasFocus());
    QVERIFY2(contrast(border(code)[0], ordinary[0]) < 1.5,
             qPrintable(QString::number(contrast(border(code)[0], ordinary[0]))));
    Item()->MsgForm()->NoButtonClick();
    Settle();
    QTRY_VERIFY(contrast(border(code)[0], ordinary[0]) >= 3);
  }

  // Declining the question books nothing, also when a product code had been
  // scanned into the field (that code is not looked up either).
  void declineOverDelivery_data()
  {
    QTest::addColumn<int>("maxQuantity");
    QTest::addColumn<QString>("typed");
    QTest::newRow("units") << 0 << u"36"_s;
    QTest::newRow("typed code") << 50 << u"50120000"_s;
  }

  void declineOverDelivery()
  {
    QFETCH(int, maxQuantity);
    QFETCH(QString, typed);

    TLine pen = kPen;
    pen.Delivered = "10";  // already complete: one more unit is over
    fShop->AddOrder(5002, OrderJson(5002, {pen}));
    Config().SetMaxQuantity(maxQuantity);
    OpenOrder(5002);
    OpenLine(u"4006381333931"_s);
    fServer->ClearRequests();

    TPurchaseOrderItemInfoForm *info = Info();
    Type(info->UnitQtyEdit(), typed);
    QTRY_VERIFY(info->MsgForm());
    info->MsgForm()->NoButtonClick();
    Settle();
    QCOMPARE(fServer->RequestCount(), 0);
    QVERIFY(!info->MsgForm());
    QCOMPARE(Info(), info);
    QCOMPARE(Top(info->Layers()), u"card"_s);
    QVERIFY(info->UnitQtyEdit()->isEnabled());
    QVERIFY(info->UnitQtyEdit()->hasFocus());
    QCOMPARE(Delivery(0), TCurrency());
  }

  // A number too large for a quantity is a product code: 1 unit is booked and
  // the code is looked up exactly as entered.
  void nextProductCode_data()
  {
    QTest::addColumn<int>("maxQuantity");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("then");  // the product scan screen's stack afterwards
    const QString put = u"PUT /purchaseorder/5002/4 {\"Delivery\":"_s;
    const QString get = u"GET /product?code="_s;
    const QString embed = u"&embed=stock,barcode,reordercode"_s;
    const QString question = u"question:Add New Barcode To Product On This Purchase Order?"_s;
    QTest::newRow("8 digits") << 50 << u"50120000"_s << QStringList{put + u"0.1667}"_s, get + u"50120000"_s + embed}
                              << question;
    QTest::newRow("13-digit EAN") << 50 << u"4006381333931"_s
                                  << QStringList{put + u"0.1667}"_s, get + u"4006381333931"_s + embed} << u"info"_s;
    QTest::newRow("leading zeros kept") << 50 << u"0004006381333931"_s
                                        << QStringList{put + u"0.1667}"_s, get + u"0004006381333931"_s + embed}
                                        << question;
    QTest::newRow("8 digits, no limit") << 0 << u"50120000"_s
                                        << QStringList{put + u"0.1667}"_s, get + u"50120000"_s + embed} << question;
    QTest::newRow("no limit: a quantity") << 0 << u"5012"_s << QStringList{put + u"835.3333}"_s} << u"-"_s;
    QTest::newRow("at the limit: a quantity") << 50 << u"50"_s << QStringList{put + u"8.3333}"_s} << u"-"_s;
  }

  void nextProductCode()
  {
    QFETCH(int, maxQuantity);
    QFETCH(QString, typed);
    QFETCH(QStringList, sent);
    QFETCH(QString, then);

    Config().SetMaxQuantity(maxQuantity);
    OpenOrder(5002);
    OpenLine(u"INK"_s);
    QPointer<TPurchaseOrderItemInfoForm> ink = Info();
    fServer->ClearRequests();
    Type(ink->UnitQtyEdit(), typed);
    QTRY_COMPARE(fServer->RequestCount(), sent.size());
    QTRY_VERIFY(ink.isNull() && !Item()->BusyForm() && (then == u"-"_s) == Item()->Layers()->IsEmpty());
    Settle();
    QCOMPARE(Sent(), sent);
    QCOMPARE(Top(Item()->Layers()), then);
    QCOMPARE(Delivery(1), TCurrency::FromJsonNumber(sent[0].section(u':', 1).chopped(1).toStdString()));
    // The looked-up code is shown in the product code field.
    const QString shown = sent.size() == 2 ? sent[1].section(u'=', 1).section(u'&', 0, 0) : QString();
    QCOMPARE(Item()->CodeEdit()->text(), shown);
  }

  // A product on two lines opens the first; the booking goes to its line.
  void firstLineOpens()
  {
    TLine second = kPen;
    second.Count = 9;
    fShop->AddOrder(5002, OrderJson(5002, {kInk, kPen, second}));
    OpenOrder(5002);
    OpenLine(u"4006381333931"_s);
    Type(Info()->UnitQtyEdit(), u"12"_s);
    QTRY_VERIFY(Item()->Layers()->IsEmpty());
    QCOMPARE(fServer->LastRequest().Target, QByteArray("/purchaseorder/5002/3"));
    QCOMPARE(Delivery(1), TCurrency::FromInt(1));
    QCOMPARE(Delivery(2), TCurrency());
  }

  // A known product that is not on the order: a warning, never the barcode
  // question; also for an order without lines.
  void notOnOrder_data()
  {
    QTest::addColumn<QByteArray>("order");
    QTest::newRow("other lines") << OrderJson(5002, {kPen, kInk});
    QTest::newRow("no lines") << OrderJson(5002, {});
  }

  void notOnOrder()
  {
    QFETCH(QByteArray, order);
    fShop->AddOrder(5002, order);
    OpenOrder(5002);
    fCapture->Sounds.clear();
    Type(Item()->CodeEdit(), u"MUG"_s);
    QTRY_VERIFY(!Item()->Layers()->IsEmpty() && !Item()->BusyForm());
    Settle();
    QCOMPARE(Item()->Layers()->Count(), 1);
    QCOMPARE(Top(Item()->Layers()), u"message:C300 Tea Mug Is Not On This Purchase Order"_s);
    QCOMPARE(fCapture->Sounds, QList<TBeepType>{TBeepType::Bad});
    QVERIFY(Item()->CodeEdit()->hasFocus());
  }

  // The order number field: what is sent, what is shown.
  void orderNumber_data()
  {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("status");  // of the fetch
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("shown");  // the field afterwards
    QTest::addColumn<QString>("top");    // of the order number screen's stack
    const QString get = u"GET /purchaseorder/"_s;
    QTest::newRow("zero") << u"0"_s << 200 << QStringList() << u"0"_s << u"-"_s;
    QTest::newRow("empty") << QString() << 200 << QStringList() << QString()
                           << u"message:Invalid Purchase Order Number"_s;
    QTest::newRow("letters") << u"12a"_s << 200 << QStringList() << u"12a"_s
                             << u"message:Invalid Purchase Order Number"_s;
    QTest::newRow("beyond 32 bits") << u"2147483648"_s << 200 << QStringList() << u"2147483648"_s
                                    << u"message:Invalid Purchase Order Number"_s;
    QTest::newRow("negative") << u"-4"_s << 200 << QStringList{get + u"-4?embed=line"_s} << u"-4"_s << u"notfound"_s;
    QTest::newRow("leading zero") << u"05002"_s << 200 << QStringList{get + u"5002?embed=line"_s} << u"5002"_s
                                  << u"item"_s;
    QTest::newRow("server fails") << u"5002"_s << 500 << QStringList{get + u"5002?embed=line"_s} << u"5002"_s
                                  << u"error"_s;
  }

  void orderNumber()
  {
    QFETCH(QString, typed);
    QFETCH(int, status);
    QFETCH(QStringList, sent);
    QFETCH(QString, shown);
    QFETCH(QString, top);

    if (status != 200)
      fShop->SetOrderStatus(status);
    Type(fForm->PONoEdit(), typed);
    if (!sent.isEmpty()) {
      QTRY_COMPARE(fServer->RequestCount(), sent.size());
      QTRY_VERIFY(!fForm->Layers()->IsEmpty() && !fForm->BusyForm());
    }
    Settle();
    QCOMPARE(Sent(), sent);
    QCOMPARE(fForm->PONoEdit()->text(), shown);
    QString actual = Top(fForm->Layers());
    if (actual.startsWith(u"message:"_s) && actual.contains(u"500"_s))
      actual = u"error"_s;
    QCOMPARE(actual, top);
    QVERIFY(fForm->PONoEdit()->isEnabled());
    if (top != u"item"_s)
      QVERIFY(fForm->PONoEdit()->hasFocus());
  }

  // A new number releases the product scan screen with everything in it
  // before the next order is fetched.
  void newNumberReleasesOrder()
  {
    OpenOrder(5002);
    OpenLine(u"4006381333931"_s);
    QPointer<TPurchaseOrderItemForm> item = Item();
    QPointer<TPurchaseOrderItemInfoForm> info = Info();
    Type(fForm->PONoEdit(), u"77"_s);
    QTRY_COMPARE(Top(fForm->Layers()), u"notfound"_s);
    Settle();
    QVERIFY(item.isNull());
    QVERIFY(info.isNull());
  }

  // An unknown code: the not-found overlay with the question; yes opens the
  // line list; the barcode goes to the chosen line's product and the same
  // code is looked up again, now opening its line.
  void addBarcode()
  {
    OpenOrder(5002);
    fCapture->Sounds.clear();
    Type(Item()->CodeEdit(), u"new-1"_s);
    QTRY_VERIFY(Item()->MsgForm());
    Settle();
    QCOMPARE(Item()->Layers()->Count(), 2);
    QCOMPARE(Top(Item()->Layers()), u"question:Add New Barcode To Product On This Purchase Order?"_s);
    QCOMPARE(fCapture->Sounds, (QList<TBeepType>{TBeepType::Bad, TBeepType::Notify}));
    Item()->MsgForm()->YesButtonClick();
    TUiQueue::Drain();

    TSelectProductForm *select = Select();
    QVERIFY(select);
    QCOMPARE(select->ListBox()->model()->rowCount(), 2);
    QVERIFY(!select->SelectButton()->isEnabled());
    QListView *list = select->ListBox();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
    QVERIFY(select->SelectButton()->isEnabled());
    QTest::mouseClick(select->SelectButton(), Qt::LeftButton);

    QTRY_VERIFY(Info());
    Settle();
    const QString embed = u"&embed=stock,barcode,reordercode"_s;
    QCOMPARE(Sent(),
             (QStringList{
               u"GET /purchaseorder/5002?embed=line"_s,
               u"GET /product?code=NEW-1"_s + embed,
               u"POST /barcode {\"PLUCODE\":202,\"BARCODE\":\"NEW-1\",\"QTY\":0,\"PRICE\":0}"_s,
               u"GET /product?code=NEW-1"_s + embed,
             }));
    QCOMPARE(Item()->CodeEdit()->text(), u"NEW-1"_s);
    QCOMPARE(Info()->PackQtyLabel()->text(), u"6"_s);  // the ink line
    QCOMPARE(Item()->Layers()->Count(), 1);            // list and overlays gone
  }

  // The other ways out of the barcode question.
  void barcodeQuestionExits_data()
  {
    QTest::addColumn<QString>("exit");
    QTest::addColumn<QString>("top");  // of the product scan screen afterwards
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("requests");
    QTest::newRow("no") << u"no"_s << u"notfound"_s << u"NEW-1"_s << 2;
    QTest::newRow("cancel") << u"cancel"_s << u"-"_s << QString() << 2;
    QTest::newRow("posting fails") << u"fail"_s << u"error"_s << u"NEW-1"_s << 3;
  }

  void barcodeQuestionExits()
  {
    QFETCH(QString, exit);
    QFETCH(QString, top);
    QFETCH(QString, code);
    QFETCH(int, requests);

    fShop->SetBarcodeStatus(500);
    OpenOrder(5002);
    Type(Item()->CodeEdit(), u"NEW-1"_s);
    QTRY_VERIFY(Item()->MsgForm());
    Settle();
    if (exit == u"no"_s) {
      Item()->MsgForm()->NoButtonClick();
    } else {
      Item()->MsgForm()->YesButtonClick();
      TUiQueue::Drain();
      QVERIFY(Select());
      if (exit == u"cancel"_s) {
        QTest::mouseClick(Select()->CancelButton(), Qt::LeftButton);
      } else {
        Select()->ListBox()->setCurrentIndex(Select()->ListBox()->model()->index(0, 0));
        QTest::mouseClick(Select()->SelectButton(), Qt::LeftButton);
        QTRY_VERIFY(!Item()->Layers()->IsEmpty() && !Item()->BusyForm());
      }
    }
    Settle();
    QCOMPARE(fServer->RequestCount(), requests);
    QString actual = Top(Item()->Layers());
    if (actual.startsWith(u"message:"_s) && actual.contains(u"500"_s))
      actual = u"error"_s;
    QCOMPARE(actual, top);
    QCOMPARE(Item()->CodeEdit()->text(), code);
    QVERIFY(Item()->CodeEdit()->isEnabled());
    QVERIFY(!Item()->MsgForm());
    if (exit != u"fail"_s)
      QVERIFY(Item()->CodeEdit()->hasFocus());
  }

  // An order without lines: the list is empty and Select can never be
  // pressed.
  void emptyOrderSelection()
  {
    fShop->AddOrder(5002, OrderJson(5002, {}));
    OpenOrder(5002);
    Type(Item()->CodeEdit(), u"NEW-1"_s);
    QTRY_VERIFY(Item()->MsgForm());
    Item()->MsgForm()->YesButtonClick();
    TUiQueue::Drain();
    TSelectProductForm *select = Select();
    QVERIFY(select);
    QCOMPARE(select->ListBox()->model()->rowCount(), 0);
    QTest::mouseClick(select->ListBox()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    QVERIFY(!select->SelectButton()->isEnabled());
    QCOMPARE(select->ProductItemsBuilt(), 0);
  }

  // The line cards: Select only with a selection, only the selected card
  // filled (as painted, too), cards built only for what is shown.
  void selectionList()
  {
    TWebPurchaseOrder order;
    order.PurchOrdNo = 9;
    for (int i = 0; i < 1000; ++i) {
      TWebPurchaseOrderLine line;
      line.Count = i + 1;
      line.PLUCode = 1000 + i;
      line.Descr1 = u"Line "_s + QString::number(i);
      line.Descr2 = u"Second"_s;
      order.Lines.push_back(line);
    }
    auto *select = fForm->Layers()->Add(new TSelectProductForm(fForm, order));
    Settle();
    QListView *list = select->ListBox();
    QVERIFY(list->isVisible());
    QVERIFY(!select->SelectButton()->isEnabled());
    QVERIFY2(select->ProductItemsBuilt() < 30, qPrintable(QString::number(select->ProductItemsBuilt())));

    TProductItemForm *first = select->ProductItem(0);
    QCOMPARE(first->StockCodeLabel()->text(), u"1000"_s);
    QCOMPARE(first->Descr1Label()->text(), u"Line 0"_s);
    QCOMPARE(first->Descr2Label()->text(), u"Second"_s);
    QCOMPARE(first->Line(), &order.Lines[0]);
    QCOMPARE(list->visualRect(list->model()->index(0, 0)).height(), 78);

    // Near the top edge a filled card is light (white at the edge); an
    // unfilled one shows the list behind it.
    auto topEdge = [list](int row) {
      const QRect rect = list->visualRect(list->model()->index(row, 0));
      const QImage image = list->viewport()->grab().toImage();
      return qGray(image.pixel(rect.center().x(), rect.top() + 4));
    };
    QVERIFY(qAbs(topEdge(0) - topEdge(1)) < 10);

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
    QVERIFY(select->SelectButton()->isEnabled());
    QVERIFY(!select->ProductItem(0)->Filled());
    QVERIFY(select->ProductItem(1)->Filled());
    QVERIFY2(topEdge(1) > topEdge(0) + 40, qPrintable(u"%1 %2"_s.arg(topEdge(1)).arg(topEdge(0))));

    // A card built later, for the selected line, is filled too.
    list->setCurrentIndex(list->model()->index(700, 0));
    QVERIFY(select->ProductItem(700)->Filled());
    QVERIFY(!select->ProductItem(1)->Filled());
    QVERIFY(select->ProductItemsBuilt() < 60);

    TEventPtr<IPurchaseOrderLineEvent> posted;
    auto watch = Bus().Subscribe<IPurchaseOrderLineEvent>(
      TDeliveryMode::Sync,
      std::function<void(const TEventPtr<IPurchaseOrderLineEvent> &)>(
        [&](const TEventPtr<IPurchaseOrderLineEvent> &event) { posted = event; }));
    QTest::mouseClick(select->SelectButton(), Qt::LeftButton);
    Bus().Unsubscribe(watch);
    QVERIFY(posted);
    QCOMPARE(&posted->Value(), &order.Lines[700]);
    QCOMPARE(posted->Sender(), select);
    fForm->Layers()->RemoveAll();
    Settle();
  }

  // A line of pack size 0 cannot be converted: refused with a warning,
  // nothing sent, the field usable again.
  void packQuantityZero()
  {
    TLine odd = kPen;
    odd.PackQty = "0";
    fShop->AddOrder(5002, OrderJson(5002, {odd}));
    OpenOrder(5002);
    OpenLine(u"4006381333931"_s);
    QCOMPARE(Info()->OrderedLabel()->text(), u"0"_s);
    QCOMPARE(Info()->PackQtyLabel()->text(), u"0"_s);
    fServer->ClearRequests();
    Type(Info()->UnitQtyEdit(), u"6"_s);
    Settle();
    QCOMPARE(Top(Info()->Layers()), u"message:Pack Quantity Is 0, Cannot Book This Line"_s);
    QCOMPARE(fServer->RequestCount(), 0);
    QVERIFY(Info()->UnitQtyEdit()->isEnabled());
    QVERIFY(Info()->UnitQtyEdit()->hasFocus());
    QCOMPARE(Delivery(0), TCurrency());
  }

  // Quantity entries that book nothing.
  void quantityRefused_data()
  {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("top");
    QTest::newRow("empty") << QString() << u"message:Invalid Quantity"_s;
    QTest::newRow("not a number") << u"1x"_s << u"message:Invalid Quantity"_s;
    QTest::newRow("zero") << u"0"_s << u"card"_s;
  }

  void quantityRefused()
  {
    QFETCH(QString, typed);
    QFETCH(QString, top);
    OpenOrder(5002);
    OpenLine(u"4006381333931"_s);
    fServer->ClearRequests();
    Type(Info()->UnitQtyEdit(), typed);
    Settle();
    QCOMPARE(Top(Info()->Layers()), top);
    QCOMPARE(fServer->RequestCount(), 0);
    QVERIFY(Info()->UnitQtyEdit()->isEnabled());
    QVERIFY(Info()->UnitQtyEdit()->hasFocus());
  }

  // A failed booking: the error on the card, the line unchanged, the field
  // editable and focused with its text selected for the next scan; the next
  // booking sends Delivery plus its own packs only.
  void failedBooking()
  {
    OpenOrder(5002);
    OpenLine(u"4006381333931"_s);
    fShop->SetPutStatus(500);
    QPointer<TPurchaseOrderItemInfoForm> info = Info();
    Type(info->UnitQtyEdit(), u"12"_s);
    QTRY_VERIFY(!info->Layers()->IsEmpty());
    Settle();
    QVERIFY2(Top(info->Layers()).contains(u"500"_s), qPrintable(Top(info->Layers())));
    QCOMPARE(info->Layers()->Count(), 1);  // the product card has gone
    QVERIFY(info->UnitQtyEdit()->isEnabled() && !info->UnitQtyEdit()->isReadOnly());
    QTRY_COMPARE(QApplication::focusWidget(), info->UnitQtyEdit());
    QTRY_COMPARE(info->UnitQtyEdit()->selectedText(), u"12"_s);
    QCOMPARE(Delivery(0), TCurrency());

    fShop->SetPutStatus(200);
    OpenLine(u"4006381333931"_s);
    QVERIFY(info.isNull());
    QCOMPARE(Info()->PreviousLabel()->text(), u"96"_s);
    fServer->ClearRequests();
    Type(Info()->UnitQtyEdit(), u"24"_s);
    QTRY_VERIFY(Item()->Layers()->IsEmpty());
    QCOMPARE(Sent(), QStringList{u"PUT /purchaseorder/5002/3 {\"Delivery\":2}"_s});
  }

  // The screens hold the order: a booking still running when the order
  // number screen has gone writes to a live line, and its events reach no
  // screen.
  void closeDuringBooking()
  {
    OpenOrder(5002);
    OpenLine(u"4006381333931"_s);
    fServer->SetHandler([shop = fShop](const TRecordingServer::TRequest &r) {
      TRecordingServer::TReply reply = shop->Answer(r);
      if (r.Method == "PUT")
        reply.DelayMs = 200;
      return reply;
    });
    std::shared_ptr<TOrderLedger> order = Item()->Ledger();
    Type(Info()->UnitQtyEdit(), u"24"_s);
    QTRY_COMPARE(fServer->RequestCount(), 3);
    fHost->Layers()->RemoveAll();
    TUiQueue::Drain();
    QVERIFY(fForm.isNull());
    fCapture->Sounds.clear();
    // Only this test keeps the order now; the booking lands in it.
    QTRY_COMPARE(order->Total(0), TCurrency::FromInt(2));
    Settle();
    QVERIFY(fCapture->Sounds.isEmpty());
  }

  // Events of the line selection of another order change nothing.
  void foreignLineIgnored()
  {
    OpenOrder(5002);
    TWebPurchaseOrderLine stranger;
    stranger.PLUCode = 101;
    Item()->CodeEdit()->setText(u"X"_s);
    Bus().Post<IPurchaseOrderLineEvent>(std::make_shared<TPurchaseOrderLineEvent>(fForm.data(), &stranger));
    Settle();
    QCOMPARE(fServer->RequestCount(), 1);
    QVERIFY(Item()->Layers()->IsEmpty());
  }

  // The menu button opens this screen.
  void menuButton()
  {
    TMainForm::SetGreetingDelay(0);
    TMainForm main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    TUiQueue::Drain();  // the greeting is up
    QTRY_VERIFY(main.Layers()->IsEmpty());
    auto *button = main.findChild<QPushButton *>(u"DeliverPurchaseOrderButton"_s);
    QVERIFY(button);
    QVERIFY(button->isVisible());
    QVERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    TUiQueue::Drain();
    QVERIFY(qobject_cast<TDeliverPurchaseOrderForm *>(main.Layers()->GetLayer()));
    main.Layers()->RemoveAll();
    TUiQueue::Drain();
  }
};

TARNSCAN_GUI_TEST_MAIN_LOCALE(TPurchaseOrderTest, "de_DE")

#include "tst_purchaseorder.moc"
