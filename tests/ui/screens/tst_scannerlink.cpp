// Scanner Link: the screen and its item card (quantity field over the product
// card), typed into like a scanner against a local recording server.
#include "events/client.h"
#include "events/events.h"
#include "events/uiqueue.h"
#include "guitestmain.h"
#include "session.h"
#include "screens/productinfoform.h"
#include "screens/stock/scannerlinkform.h"
#include "screens/stock/scannerlinkitemform.h"
#include "settings/config.h"
#include "shell/beeper.h"
#include "shell/layers.h"
#include "shell/messageform.h"
#include "shop.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

using namespace Qt::StringLiterals;
using GuiTest::Lookup;

namespace {

// Each code is registered as text with its own PLU, so leading zeros count: 00123456 maps to PLU
// 123456, and a lookup that dropped the zeros would ask for a code not listed here. Every next
// code expected in sending_data() needs an entry, because sending() then waits for that product's
// card.
const QList<std::pair<QString, int>> kProducts{{u"P1"_s, 101},
                                               {u"5012"_s, 5012},
                                               {u"4006381333931"_s, 4711},
                                               {u"0012345"_s, 12345},
                                               {u"1234567890123456"_s, 4712},
                                               {u"50123456"_s, 5013},
                                               {u"00123456"_s, 123456}};

// A blue pen, 12 in stock at branch B1.
QByteArray ProductJson(int plu, const QString &stockCode)
{
  // The stock code repeats the code looked up, so the card's label tells which product is shown.
  // itemCard() reads the stock level of 12.
  return GuiTest::ProductJson({.Plu = plu,
                               .StockCode = stockCode.toUtf8(),
                               .Descr1 = "Blue Pen",
                               .Descr2 = "",
                               .Prices = R"("SELLPRICE":2.5,"WEBPRICE":2)",
                               .Stock = R"({"BRANCHCODE":"B1","COSTPRICE":1,"STOCKLEVEL":12})"});
}

// What a stack shows: "<count>:<top>".
QString Describe(TLayers *layers)
{
  TScreen *top = layers->GetLayer();
  QString kind = u"-"_s;
  // The busy overlay and an error are the same class and differ here by text alone, so a changed
  // waiting text would turn "1:busy" into "1:message" in the trace.
  if (auto *message = qobject_cast<TMessageForm *>(top))
    kind = message->Message() == u"Please Wait..."_s ? u"busy"_s : u"message"_s;
  else if (qobject_cast<TProductInfoForm *>(top))
    kind = u"product"_s;
  else if (top)
    kind = u"card"_s;
  return QString::number(layers->Count()) + u':' + kind;
}

}  // namespace

using ScannerInput::Enter;
using ScannerInput::Settle;

// Drives the screen through nested stacks: the form's stack holds the item card, and the item
// card's own stack holds the product card, the busy overlay or a message. Tests type into the
// fields, let the events settle, then compare the shop's request lines, the stacks, the focus and
// the sounds. Qt Test runs init() and cleanup() around each test and each data row, so every case
// starts on a newly opened screen.
class TScannerLinkTest : public QObject
{
  Q_OBJECT

private:
  // Declared before fSession, which is constructed with a reference to it; members are initialised
  // in declaration order.
  GuiTest::TCapture fCapture;
  GuiTest::TSession fSession{fCapture};
  TShop *fShop = nullptr;                 // kept by fSession
  GuiTest::TScreenHost *fHost = nullptr;  // kept by fSession
  // Becomes null by itself when the form is deleted, which Item() and OverlayText() allow for.
  QPointer<TScannerLinkForm> fForm;

  // Null when the form is gone, its stack is empty or another layer such as an error is on top.
  // Layers over the item card sit on the card's own stack and do not hide it from here.
  TScannerLinkItemForm *Item() const
  {
    return fForm ? qobject_cast<TScannerLinkItemForm *>(fForm->Layers()->GetLayer()) : nullptr;
  }
  static QString OverlayText(const TScanForm *form) { return GuiTest::OverlayText(form ? form->Layers() : nullptr); }
  QStringList Requests() const { return fShop->Lines(); }

  // Product "P1" (PLU 101) found: the item card with the focus in its field.
  void OpenItem()
  {
    // Typed in lower case on purpose: the tests expect the request for P1, so the code field has
    // to force capitals.
    CHECKED(Enter(fForm->CodeEdit(), u"p1"_s));
    QTRY_VERIFY(Item());
    QTRY_COMPARE(QApplication::focusWidget(), Item()->QuantityEdit());
    // With the preset 1 selected, typing replaces it: a typed 4 gives 4, not 14.
    QTRY_COMPARE(Item()->QuantityEdit()->selectedText(), u"1"_s);
  }

private slots:
  void init()
  {
    fShop = fSession.Keep(std::make_unique<TShop>());
    for (const auto &[code, plu] : kProducts)
      fShop->SetProduct(code, ProductJson(plu, code));
    // The settings must point at this shop before the screen opens and sends its first lookup.
    GuiTest::ResetSettings(fShop->BaseURL());

    fHost = fSession.Open();
    fForm = fHost->Open(new TScannerLinkForm(fHost->Window()));
    QCOMPARE(fForm->Caption(), u"Scanner Link"_s);
    QTRY_COMPARE(QApplication::focusWidget(), fForm->CodeEdit());
    // Sounds made while opening do not count, so a test sees just those of its own steps.
    fCapture.Clear();
  }

  void cleanup() { fSession.End(); }

  // The item card: the quantity field over the product card.
  void itemCard()
  {
    CHECKED(OpenItem());
    // The product card is on the item card's stack, not on the form's.
    auto *product = qobject_cast<TProductInfoForm *>(Item()->Layers()->GetLayer());
    QVERIFY(product);
    QCOMPARE(product->StockCodeLabel()->text(), u"P1"_s);
    QCOMPARE(product->StockLevelLabel()->text(), u"12"_s);
    QVERIFY(product->Body()->isVisible());
    // Below the quantity field.
    QVERIFY(Item()->QuantityEdit()->mapTo(fHost->Window(), QPoint(0, Item()->QuantityEdit()->height())).y() <=
            product->Body()->mapTo(fHost->Window(), QPoint()).y());
    QCOMPARE(Item()->PLUCode(), 101);
    QCOMPARE(fCapture.Sounds, QList<TBeepType>{TBeepType::Good});
  }

  // One sending: the quantity under the configured user code; a number above
  // the maximum sends 1 and looks its whole part up, exactly as typed.
  void sending_data()
  {
    QTest::addColumn<QString>("userCode");
    // 0 sets no maximum. The typed number can still be taken as a code: 5012 goes out as a
    // quantity, 50123456 does not.
    QTest::addColumn<int>("maxQuantity");
    QTest::addColumn<QString>("typed");  // null: Enter on the untouched "1"
    QTest::addColumn<QString>("sent");   // the request line
    QTest::addColumn<QString>("nextCode");

    QTest::newRow("untouched") << u"U7"_s << 0 << QString() << u"PUT /scannerlink/U7/101 {\"Qty\":1}"_s << QString();
    // The comma is the decimal separator of the test's German locale; the JSON number still has a
    // point.
    QTest::newRow("fraction") << u"U7"_s << 0 << u"2,5"_s << u"PUT /scannerlink/U7/101 {\"Qty\":2.5}"_s << QString();
    QTest::newRow("negative") << u"U7"_s << 0 << u"-3"_s << u"PUT /scannerlink/U7/101 {\"Qty\":-3}"_s << QString();
    // The space becomes %20 and the slash %2F; a bare slash would split the user code into two
    // path segments.
    QTest::newRow("user code as one path segment")
      << u"A B/C"_s << 0 << QString() << u"PUT /scannerlink/A%20B%2FC/101 {\"Qty\":1}"_s << QString();
    QTest::newRow("no maximum") << u"U7"_s << 0 << u"5012"_s << u"PUT /scannerlink/U7/101 {\"Qty\":5012}"_s
                                << QString();
    QTest::newRow("8 digits, no maximum")
      << u"U7"_s << 0 << u"50123456"_s << u"PUT /scannerlink/U7/101 {\"Qty\":1}"_s << u"50123456"_s;
    QTest::newRow("EAN-13") << u"U7"_s << 100 << u"4006381333931"_s << u"PUT /scannerlink/U7/101 {\"Qty\":1}"_s
                            << u"4006381333931"_s;
    // As a number this is 123456, above 100, so 1 is sent; the lookup must still carry both zeros.
    QTest::newRow("leading zeros") << u"U7"_s << 100 << u"00123456"_s << u"PUT /scannerlink/U7/101 {\"Qty\":1}"_s
                                   << u"00123456"_s;
    // Too large to hold as a quantity: a code even without a maximum.
    QTest::newRow("16 digits, no maximum")
      << u"U7"_s << 0 << u"1234567890123456"_s << u"PUT /scannerlink/U7/101 {\"Qty\":1}"_s << u"1234567890123456"_s;
  }

  void sending()
  {
    QFETCH(QString, userCode);
    QFETCH(int, maxQuantity);
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    QFETCH(QString, nextCode);

    Config().SetUserCode(userCode);
    Config().SetMaxQuantity(maxQuantity);
    CHECKED(OpenItem());
    // Tells the old card from a new one: after a next code Item() returns the card of the second
    // product, while this pointer must be null.
    QPointer<TScannerLinkItemForm> item = Item();
    CHECKED(Enter(item->QuantityEdit(), typed));
    Settle();

    // The order matters: the P1 lookup, the sending, then the lookup of the next code. Comparing
    // the whole list also catches a repeated sending or an unwanted lookup.
    QStringList expected{Lookup(u"P1"_s), sent};
    if (!nextCode.isEmpty())
      expected << Lookup(nextCode);
    QCOMPARE(Requests(), expected);
    QVERIFY(item.isNull());

    if (nextCode.isEmpty()) {
      QVERIFY(fForm->Layers()->IsEmpty());
      QCOMPARE(fForm->CodeEdit()->text(), QString());
      QTRY_COMPARE(QApplication::focusWidget(), fForm->CodeEdit());
      // The one sound comes from the P1 lookup.
      QCOMPARE(fCapture.Sounds, QList<TBeepType>{TBeepType::Good});  // none for the sending
    } else {
      QVERIFY(Item());
      // The number typed as a quantity has moved to the code field, as if it had been scanned
      // there.
      QCOMPARE(fForm->CodeEdit()->text(), nextCode);
      auto *product = qobject_cast<TProductInfoForm *>(Item()->Layers()->GetLayer());
      QVERIFY(product);
      QCOMPARE(product->StockCodeLabel()->text(), nextCode);
      QTRY_COMPARE(QApplication::focusWidget(), Item()->QuantityEdit());
    }
  }

  // Entries that send nothing.
  void refused_data()
  {
    QTest::addColumn<int>("maxQuantity");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("warning");
    QTest::newRow("not a number") << 0 << u"abc"_s << u"Invalid Quantity"_s;
    // Empty but not null: a null text would mean Enter on the untouched 1, which sends.
    QTest::newRow("empty") << 0 << u""_s << u"Invalid Quantity"_s;
    // Zero gives no warning, so the product card stays on top and the field keeps its 0.
    QTest::newRow("zero") << 0 << u"0"_s << QString();
  }

  void refused()
  {
    QFETCH(int, maxQuantity);
    QFETCH(QString, typed);
    QFETCH(QString, warning);

    Config().SetMaxQuantity(maxQuantity);
    CHECKED(OpenItem());
    CHECKED(Enter(Item()->QuantityEdit(), typed));
    Settle();
    QCOMPARE(Requests(), QStringList{Lookup(u"P1"_s)});
    if (warning.isEmpty())
      QVERIFY(qobject_cast<TProductInfoForm *>(Item()->Layers()->GetLayer()));
    else
      QCOMPARE(OverlayText(Item()), warning);
    // The refused text stays in the field for correction.
    QCOMPARE(Item()->QuantityEdit()->text(), typed);
    QTRY_COMPARE(QApplication::focusWidget(), Item()->QuantityEdit());
  }

  // A failed sending: the product card goes, the busy overlay shows on the
  // item card (field read-only) and goes, then the error shows; the field is
  // editable and focused with its text selected, and Enter sends again.
  void failedSendingRetried()
  {
    // One failure is queued, for the first sending; the retry gets the shop's normal answer.
    fShop->QueueWrite(TRecordingServer::Status(500));
    CHECKED(OpenItem());
    QPointer<TScannerLinkItemForm> item = Item();
    QStringList trace;
    bool readOnlyWhileBusy = false;
    // Set after the card has opened, so the trace starts with the product card going. The
    // read-only state is sampled inside the callback because the overlay is gone again once
    // Settle() returns.
    item->Layers()->OnChange([&](TLayers *layers) {
      trace << Describe(layers);
      if (trace.last() == u"1:busy"_s)
        readOnlyWhileBusy = item->QuantityEdit()->isReadOnly();
    });
    CHECKED(Enter(item->QuantityEdit(), u"4"_s));
    Settle();

    // Product card removed, busy shown, busy removed, error shown. The stack empties in between,
    // so the layers replace each other and do not pile up.
    QCOMPARE(trace, (QStringList{u"0:-"_s, u"1:busy"_s, u"0:-"_s, u"1:message"_s}));
    QVERIFY(readOnlyWhileBusy);
    QCOMPARE(Item(), item.data());
    QVERIFY2(OverlayText(item).contains(u"500"_s), qPrintable(OverlayText(item)));
    QVERIFY(item->QuantityEdit()->isEnabled());
    QVERIFY(!item->QuantityEdit()->isReadOnly());
    QTRY_COMPARE(QApplication::focusWidget(), item->QuantityEdit());
    QTRY_COMPARE(item->QuantityEdit()->selectedText(), u"4"_s);

    trace.clear();
    // A null text presses Enter alone, so the retry sends the 4 still in the field.
    CHECKED(Enter(item->QuantityEdit(), QString()));
    Settle();
    // The failed request is recorded too, hence two equal lines, and the retry makes no second
    // lookup.
    QCOMPARE(Requests(),
             (QStringList{Lookup(u"P1"_s), u"PUT /scannerlink/U7/101 {\"Qty\":4}"_s,
                          u"PUT /scannerlink/U7/101 {\"Qty\":4}"_s}));
    QVERIFY(item.isNull());
    QVERIFY(fForm->Layers()->IsEmpty());
    QCOMPARE(fForm->CodeEdit()->text(), QString());
  }

  // Only the item card on the screen's stack ends the task.
  void foreignFinishedIgnored()
  {
    CHECKED(OpenItem());
    QPointer<TScannerLinkItemForm> item = Item();
    QObject stranger;
    Bus().Post<IFinishedEvent>(std::make_shared<TFinishedEvent>(&stranger));
    // Even the screen itself as sender does not end the task.
    Bus().Post<IFinishedEvent>(std::make_shared<TFinishedEvent>(fForm.data()));
    Settle();
    // The same card after settling means both events were ignored, not that they were still
    // waiting.
    QCOMPARE(Item(), item.data());
    QCOMPARE(fForm->CodeEdit()->text(), u"P1"_s);

    Bus().Post<IFinishedEvent>(std::make_shared<TFinishedEvent>(item.data()));
    Settle();
    QVERIFY(item.isNull());
    QCOMPARE(fForm->CodeEdit()->text(), QString());
  }

  // The lookup's other outcomes stay on the screen.
  void lookupOutcomes_data()
  {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("overlay");
    QTest::newRow("not found") << 404 << u"Not Found"_s;
    QTest::newRow("server error") << 500 << u"500"_s;
  }

  void lookupOutcomes()
  {
    QFETCH(int, status);
    QFETCH(QString, overlay);
    // Queued for the next product lookup, so the outcome comes from this status and not from the
    // shop's product list.
    fShop->Server().Enqueue("GET", "/product", TRecordingServer::Status(status));
    CHECKED(Enter(fForm->CodeEdit(), u"X9"_s));
    Settle();
    QVERIFY2(OverlayText(fForm).contains(overlay), qPrintable(OverlayText(fForm)));
    QTRY_COMPARE(QApplication::focusWidget(), fForm->CodeEdit());
    // The failed code stays selected, so the next scan replaces it.
    QCOMPARE(fForm->CodeEdit()->selectedText(), u"X9"_s);
  }
};

// The German locale makes 2,5 in sending_data() a fraction; in en_US the comma is the grouping
// sign.
TARNSCAN_GUI_TEST_MAIN_LOCALE(TScannerLinkTest, "de_DE")

#include "tst_scannerlink.moc"
