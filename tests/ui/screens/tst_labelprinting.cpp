// Label Printing: the screen with "Clear All" and its item card (quantity and
// price), typed into like a scanner against a local recording server.
#include "events/client.h"
#include "events/events.h"
#include "events/uiqueue.h"
#include "guitestmain.h"
#include "session.h"
#include "screens/stock/labelprintingform.h"
#include "screens/stock/labelprintingitemform.h"
#include "settings/config.h"
#include "shell/beeper.h"
#include "shell/editbehaviour.h"
#include "shell/layers.h"
#include "shell/messageform.h"
#include "shop.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using GuiTest::Lookup;

namespace {

// Code -> PLU code.
const QMap<QString, int> kProducts{{u"P1"_s, 101},        {u"5012"_s, 5012},    {u"05012"_s, 5012},
                                   {u"10000"_s, 10000},   {u"-5"_s, 5},         {u"4006381333931"_s, 4711},
                                   {u"0012345"_s, 12345}, {u"00005012"_s, 5012}};

// A white shelf label, -2 in stock at branch B1.
QByteArray ProductJson(int plu, const QString &stockCode)
{
  // The qualified name picks the helper's function; unqualified, the call would find this
  // two-argument function. The stock code repeats the code looked up, so a card can be matched to
  // its scan.
  return GuiTest::ProductJson({.Plu = plu,
                               .StockCode = stockCode.toUtf8(),
                               .Descr1 = "Shelf label",
                               .Descr2 = "white",
                               .Prices = R"("SELLPRICE":2.5,"WEBPRICE":2)",
                               .Stock = R"({"BRANCHCODE":"B1","COSTPRICE":1,"STOCKLEVEL":-2})"});
}

// Labels already queued for user U7.
QByteArray QueuedJson(int plu, int quantity)
{
  // QueuedJson(101, 5) gives {"PLUCode":101,"Quantity":5,"Price":0}.
  return R"({"PLUCode":)" + QByteArray::number(plu) + R"(,"Quantity":)" + QByteArray::number(quantity) +
    R"(,"Price":0})";
}

// The expected log line for reading the queued labels of one PLU, written just as TShop::Lines()
// reports it, because the tests compare whole strings.
QString Queued(int plu)
{
  return u"GET /api/labelprinting/U7/"_s + QString::number(plu);
}

// The expected POST from the card of product P1, hence the fixed PLU 101. The price is passed as
// text so that its JSON spelling is checked too: Request(3, "12.5") ends in
// "Quantity":3,"Price":12.5}.
QString Request(int quantity, const char *price)
{
  return u"POST /api/labelprinting/U7/101 {\"PLUCode\":101,\"Quantity\":"_s + QString::number(quantity) +
    u",\"Price\":"_s + QLatin1StringView(price) + u'}';
}

// Sums up a layer stack as "count:kind", where the kind describes only the top layer. An empty
// stack gives "0:-", the wait message gives "busy", and another message gives its own text, as in
// "2:Clear All Labels?".
QString Describe(TLayers *layers)
{
  TScreen *top = layers->GetLayer();
  QString kind = u"-"_s;
  if (auto *message = qobject_cast<TMessageForm *>(top))
    kind = message->Message() == u"Please Wait..."_s ? u"busy"_s : message->Message();
  else if (qobject_cast<TLabelPrintingItemForm *>(top))
    kind = u"card"_s;
  // The count includes covered layers, so "2:card" means that something still lies beneath the
  // card.
  return QString::number(layers->Count()) + u':' + kind;
}

}  // namespace

using ScannerInput::Enter;
using ScannerInput::Settle;

// Drives the screen through its widgets and checks it from two sides: the request lines the server
// recorded, in order, and what is left on the layers. Most tests open the card of P1 with
// OpenItem(), act on it, call Settle() and then compare. Numbers are typed with a decimal comma
// and expected in the JSON with a point.
class TLabelPrintingTest : public QObject
{
  Q_OBJECT

private:
  // Must stay declared before fSession, which is constructed with a reference to it; members are
  // built in this order and destroyed in reverse.
  GuiTest::TCapture fCapture;
  GuiTest::TSession fSession{fCapture};
  TShop *fShop = nullptr;                 // kept by fSession
  GuiTest::TScreenHost *fHost = nullptr;  // kept by fSession
  // Turns null by itself when the screen is deleted, which lets Item() check it first.
  QPointer<TLabelPrintingForm> fForm;

  // Looks at the top layer only, so the result is null while a busy overlay or a message covers
  // the screen's stack.
  TLabelPrintingItemForm *Item() const
  {
    return fForm ? qobject_cast<TLabelPrintingItemForm *>(fForm->Layers()->GetLayer()) : nullptr;
  }
  static TMessageForm *Overlay(const TScanForm *form)
  {
    return GuiTest::Top<TMessageForm>(form ? form->Layers() : nullptr);
  }
  // Reads the stack of the form passed in, so the caller decides where a message is expected:
  // warnings and send errors are looked for on the card, lookup errors on the screen.
  static QString OverlayText(const TScanForm *form) { return GuiTest::OverlayText(form ? form->Layers() : nullptr); }
  QStringList Requests() const { return fShop->Lines(); }

  // Product "P1" (PLU 101) found: the item card with the focus in the
  // quantity field.
  void OpenItem()
  {
    // Typed in lower case on purpose; the request expected later is for "P1".
    CHECKED(Enter(fForm->CodeEdit(), u"p1"_s));
    QTRY_VERIFY(Item());
    QTRY_COMPARE(QApplication::focusWidget(), Item()->QuantityEdit());
    // Waiting for the selected "1" as well as the focus keeps later typing from racing with the
    // card's own setup of the field.
    QTRY_COMPARE(Item()->QuantityEdit()->selectedText(), u"1"_s);
  }

private slots:
  // Qt Test runs this before every test function and again for every data row, so each row starts
  // with a new server and a new screen.
  void init()
  {
    fShop = fSession.Keep(std::make_unique<TShop>());
    for (auto product = kProducts.cbegin(); product != kProducts.cend(); ++product)
      fShop->SetProduct(product.key(), ProductJson(product.value(), product.key()));
    // The order matters: the server must already exist for its address to go into the settings,
    // and the screen is opened only after that.
    GuiTest::ResetSettings(fShop->BaseURL());

    fHost = fSession.Open();
    fForm = fHost->Open(new TLabelPrintingForm(fHost->Window()));
    QCOMPARE(fForm->Caption(), u"Label Printing"_s);
    QTRY_COMPARE(QApplication::focusWidget(), fForm->CodeEdit());
    // Drops whatever opening the screen recorded, so that tests can compare the complete list of
    // sounds.
    fCapture.Clear();
  }

  // Runs after each row, also after a failed one. fShop and fHost are not valid beyond this point
  // until init() sets them again.
  void cleanup() { fSession.End(); }

  // The item card: labels already queued for the user, the branch's stock
  // level, "1" and no price; the code field is blank after the lookup.
  void itemCard_data()
  {
    QTest::addColumn<int>("queued");  // -1: none on the server
    QTest::addColumn<QString>("current");
    QTest::newRow("none queued") << -1 << u"0"_s;
    QTest::newRow("five queued") << 5 << u"5"_s;
  }

  void itemCard()
  {
    QFETCH(int, queued);
    QFETCH(QString, current);
    // For -1 no record is stored, and the card must then show "0" just as if nothing were queued.
    if (queued >= 0)
      fShop->SetRecord("/api/labelprinting/U7/101", QueuedJson(101, queued));
    QStringList trace;
    // The observer holds a reference to the local list, so it has to be detached before this
    // function returns.
    fForm->Layers()->OnChange([&](TLayers *layers) { trace << Describe(layers); });
    CHECKED(OpenItem());
    // OpenItem() can return as soon as the card is on top, when the busy overlay may still lie
    // under it; this lets the last change, "1:card", arrive.
    Settle();
    fForm->Layers()->OnChange({});

    // The queued labels are read second because their path needs the PLU from the product's
    // answer.
    QCOMPARE(Requests(), (QStringList{Lookup(u"P1"_s), Queued(101)}));
    // The stack is emptied twice before the busy overlay appears. The card is then put on top of
    // the overlay, and only afterwards is the overlay taken out from under it, so the stack is
    // never empty in between.
    QCOMPARE(trace, (QStringList{u"0:-"_s, u"0:-"_s, u"1:busy"_s, u"2:card"_s, u"1:card"_s}));
    QCOMPARE(Item()->CurrentQuantityLabel()->text(), current);
    // The -1 of the first row becomes 0 here; 5 stays 5.
    QCOMPARE(fForm->Quantity(), qMax(queued, 0));
    QCOMPARE(Item()->StockLevelLabel()->text(), u"-2"_s);
    QCOMPARE(Item()->StockCodeLabel()->text(), u"P1"_s);
    QCOMPARE(Item()->Descr1Label()->text(), u"Shelf label"_s);
    QCOMPARE(Item()->Descr2Label()->text(), u"white"_s);
    QCOMPARE(Item()->QuantityEdit()->text(), u"1"_s);
    QCOMPARE(Item()->PriceEdit()->text(), QString());
    QCOMPARE(fForm->CodeEdit()->text(), QString());
    QCOMPARE(fCapture.Sounds, QList<TBeepType>{TBeepType::Good});
  }

  // One request from the item card: Enter in either field. A whole number of
  // 8 or more digits in the quantity sends one label at the price entered and
  // looks the quantity up; with a valid quantity such a number in the price
  // sends no price and looks the price up. The code is exactly as typed.
  void sending_data()
  {
    QTest::addColumn<int>("maxQuantity");
    QTest::addColumn<QString>("quantity");  // null: untouched
    QTest::addColumn<QString>("price");     // null: untouched
    QTest::addColumn<bool>("enterInPrice");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("nextCode");

    QTest::newRow("untouched") << 0 << QString() << QString() << false << Request(1, "0") << QString();
    // A price of spaces only counts as no price and is sent as 0, not refused.
    QTest::newRow("blank price") << 0 << u"2"_s << u"   "_s << true << Request(2, "0") << QString();
    QTest::newRow("quantity and price") << 0 << u"3"_s << u"12,5"_s << true << Request(3, "12.5") << QString();
    // The limit is inclusive: 9999 is sent, while 10000 is refused in refused_data().
    QTest::newRow("highest price") << 0 << u"1"_s << u"9999"_s << false << Request(1, "9999") << QString();
    QTest::newRow("EAN-13 in price") << 0 << u"2"_s << u"4006381333931"_s << true << Request(2, "0")
                                     << u"4006381333931"_s;
    QTest::newRow("leading zeros in price") << 0 << u"2"_s << u"00005012"_s << true << Request(2, "0") << u"00005012"_s;
    // A maximum of 0 means no limit. With four digits 5012 is too short for a code, so it is sent
    // as a quantity.
    QTest::newRow("no maximum") << 0 << u"5012"_s << QString() << false << Request(5012, "0") << QString();
    // Eight characters make this a code although its value is only 5012. One label goes out at the
    // price of 2, and the zeros must survive into the lookup.
    QTest::newRow("code in quantity") << 100 << u"00005012"_s << u"2"_s << false << Request(1, "2") << u"00005012"_s;
    QTest::newRow("code in quantity, price above 9999 not sent")
      << 100 << u"00005012"_s << u"10000"_s << false << Request(1, "0") << u"00005012"_s;
    QTest::newRow("EAN-13 in quantity") << 100 << u"4006381333931"_s << QString() << false << Request(1, "0")
                                        << u"4006381333931"_s;
    // Too many labels to send at all: a code even without a maximum.
    QTest::newRow("EAN-13 in quantity, no maximum")
      << 0 << u"4006381333931"_s << QString() << false << Request(1, "0") << u"4006381333931"_s;
  }

  void sending()
  {
    QFETCH(int, maxQuantity);
    QFETCH(QString, quantity);
    QFETCH(QString, price);
    QFETCH(bool, enterInPrice);
    QFETCH(QString, sent);
    QFETCH(QString, nextCode);

    Config().SetMaxQuantity(maxQuantity);
    // Gives the follow-up card for PLU 5012 a count of its own, so the check below can tell it
    // from PLU 4711, which has none queued.
    fShop->SetRecord("/api/labelprinting/U7/5012", QueuedJson(5012, 3));
    CHECKED(OpenItem());
    // A guarded pointer, because a successful request deletes the card and the test checks exactly
    // that.
    QPointer<TLabelPrintingItemForm> item = Item();
    // Null and empty differ here: a null string leaves the preset "1" in place.
    if (!quantity.isNull()) {
      item->QuantityEdit()->clear();
      QTest::keyClicks(item->QuantityEdit(), quantity);
    }
    if (!price.isNull())
      QTest::keyClicks(item->PriceEdit(), price);
    QTest::keyClick(enterInPrice ? item->PriceEdit() : item->QuantityEdit(), Qt::Key_Return);
    Settle();

    QStringList expected{Lookup(u"P1"_s), Queued(101), sent};
    if (!nextCode.isEmpty()) {
      const int plu = nextCode == u"4006381333931"_s ? 4711 : kProducts.value(nextCode);
      // Placed after the POST: the labels of the first product are sent before the next code is
      // looked up.
      expected << Lookup(nextCode) << Queued(plu);
    }
    QCOMPARE(Requests(), expected);
    QVERIFY(item.isNull());
    QCOMPARE(fForm->CodeEdit()->text(), QString());

    if (nextCode.isEmpty()) {
      QVERIFY(fForm->Layers()->IsEmpty());
      QTRY_COMPARE(QApplication::focusWidget(), fForm->CodeEdit());
      QCOMPARE(fCapture.Sounds, QList<TBeepType>{TBeepType::Good});  // none for the request
    } else {
      QVERIFY(Item());
      QCOMPARE(Item()->StockCodeLabel()->text(), nextCode);
      // "00005012" ends in 5012 and shows the 3 labels stored above; the EAN-13 shows 0.
      QCOMPARE(Item()->CurrentQuantityLabel()->text(), nextCode.endsWith(u"5012"_s) ? u"3"_s : u"0"_s);
      QTRY_COMPARE(QApplication::focusWidget(), Item()->QuantityEdit());
    }
  }

  // A scan into the count or the price field is a product code, never a
  // number: the card's own product adds one label, another product sends
  // what the fields held and is looked up next.
  void scanIntoFields_data()
  {
    QTest::addColumn<bool>("intoPrice");
    QTest::addColumn<QStringList>("scans");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("nextCode");
    // The card opens with 1 and each scan of its own product adds 1, so two scans give 3.
    QTest::newRow("own product twice: 3 labels")
      << false << QStringList{u"P1"_s, u"P1"_s} << Request(3, "0") << QString();
    QTest::newRow("another product into the count")
      << false << QStringList{u"4006381333931"_s} << Request(2, "1.5") << u"4006381333931"_s;
    QTest::newRow("another product into the price")
      << true << QStringList{u"4006381333931"_s} << Request(2, "1.5") << u"4006381333931"_s;
  }

  void scanIntoFields()
  {
    QFETCH(bool, intoPrice);
    QFETCH(QStringList, scans);
    QFETCH(QString, sent);
    QFETCH(QString, nextCode);
    CHECKED(OpenItem());
    QPointer<TLabelPrintingItemForm> item = Item();
    // Values other than the defaults prove that the request carries what the fields held, and that
    // the scan did not overwrite them.
    if (!nextCode.isEmpty()) {
      item->QuantityEdit()->setText(u"2"_s);
      item->PriceEdit()->setText(u"1,5"_s);
    }
    QLineEdit *field = intoPrice ? item->PriceEdit() : item->QuantityEdit();
    field->setFocus();
    // Delivered as a scanned entry, because simulated key presses would count as typing and follow
    // the rules tested in sending().
    for (const QString &scan : scans)
      TEditBehaviour::Deliver(field, {scan, TEntryKind::Scanned, TEntryEnd::Enter});
    Settle();
    QStringList expected{Lookup(u"P1"_s), Queued(101)};
    if (nextCode.isEmpty()) {
      QCOMPARE(Requests(), expected);  // counted, not sent yet
      // Cuts the expected count out of the request text: the part after "Quantity": is
      // 3,"Price":0} and the part before its first comma is 3.
      QCOMPARE(item->QuantityEdit()->text(), sent.section(u"\"Quantity\":"_s, 1).section(u',', 0, 0));
      QTest::keyClick(item->QuantityEdit(), Qt::Key_Return);
      Settle();
      expected << sent;
    } else {
      expected << sent << Lookup(nextCode) << Queued(4711);
    }
    QCOMPARE(Requests(), expected);
  }

  // Entries that send nothing: the warning, and the focus in the offending
  // field.
  void refused_data()
  {
    QTest::addColumn<int>("maxQuantity");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<bool>("priceFocused");

    QTest::newRow("fraction") << 0 << u"2,5"_s << QString() << u"Invalid Quantity"_s << false;
    QTest::newRow("empty quantity") << 0 << u""_s << QString() << u"Invalid Quantity"_s << false;
    QTest::newRow("letters") << 0 << u"abc"_s << QString() << u"Invalid Quantity"_s << false;
    // Zero is turned down silently: no request and no warning, only the focus back in the field.
    QTest::newRow("zero") << 0 << u"0"_s << QString() << QString() << false;
    // The quantity is judged first, so a zero hides the bad price.
    QTest::newRow("zero before a bad price") << 0 << u"0"_s << u"abc"_s << QString() << false;
    QTest::newRow("price not a number") << 0 << u"2"_s << u"abc"_s << u"Invalid Price"_s << true;
    QTest::newRow("price above 9999") << 0 << u"2"_s << u"10000"_s << u"Price Above Maximum 9999"_s << true;
    // "-5" and "10000" are also known product codes; as prices they are too short to be codes, so
    // they must not trigger a lookup.
    QTest::newRow("negative price") << 0 << u"2"_s << u"-5"_s << u"Invalid Price"_s << true;
    QTest::newRow("negative fraction") << 0 << u"2"_s << u"-0,5"_s << u"Invalid Price"_s << true;
    QTest::newRow("quantity above the maximum")
      << 100 << u"5012"_s << u"2"_s << u"Quantity Above Maximum 100"_s << false;
    // Both fields are wrong, and only the quantity is reported.
    QTest::newRow("above the maximum, bad price")
      << 100 << u"5012"_s << u"10000"_s << u"Quantity Above Maximum 100"_s << false;
  }

  void refused()
  {
    QFETCH(int, maxQuantity);
    QFETCH(QString, quantity);
    QFETCH(QString, price);
    QFETCH(QString, warning);
    QFETCH(bool, priceFocused);

    Config().SetMaxQuantity(maxQuantity);
    CHECKED(OpenItem());
    TLabelPrintingItemForm *item = Item();
    item->QuantityEdit()->clear();
    QTest::keyClicks(item->QuantityEdit(), quantity);
    if (!price.isNull())
      QTest::keyClicks(item->PriceEdit(), price);
    // Enter is pressed in the quantity field in each row, so in the price rows the focus really
    // has to move.
    QTest::keyClick(item->QuantityEdit(), Qt::Key_Return);
    Settle();

    QCOMPARE(Requests(), (QStringList{Lookup(u"P1"_s), Queued(101)}));
    // The very same card must still be on top, not a new one.
    QCOMPARE(Item(), item);
    QCOMPARE(OverlayText(item), warning);
    QTRY_COMPARE(QApplication::focusWidget(), priceFocused ? item->PriceEdit() : item->QuantityEdit());
    QCOMPARE(item->QuantityEdit()->text(), quantity.toUpper());  // capitals as typed
  }

  // A failed request leaves the card with the error; Enter sends again.
  void failedSendingRetried()
  {
    // The failure is meant for the first write. The two reads that open the card still succeed,
    // and the second POST gets the normal answer.
    fShop->QueueWrite(TRecordingServer::Status(500));
    CHECKED(OpenItem());
    QPointer<TLabelPrintingItemForm> item = Item();
    QTest::keyClicks(item->PriceEdit(), u"3,99"_s);
    QTest::keyClick(item->PriceEdit(), Qt::Key_Return);
    Settle();
    QCOMPARE(Item(), item.data());
    QVERIFY2(OverlayText(item).contains(u"500"_s), qPrintable(OverlayText(item)));
    // The entry must survive the error, since the retry sends it again unchanged.
    QCOMPARE(item->PriceEdit()->text(), u"3,99"_s);

    // The retry comes from the other field, which must submit the same values.
    QTest::keyClick(item->QuantityEdit(), Qt::Key_Return);
    Settle();
    QCOMPARE(Requests(), (QStringList{Lookup(u"P1"_s), Queued(101), Request(1, "3.99"), Request(1, "3.99")}));
    QVERIFY(item.isNull());
    QVERIFY(fForm->Layers()->IsEmpty());
  }

  // A failure reading the queued labels is a failure of the lookup.
  void queuedReadFails()
  {
    // Only this path fails; the product itself is found first, and still no card may open.
    fShop->Server().Enqueue("GET", "/api/labelprinting/U7/101", TRecordingServer::Status(500));
    CHECKED(Enter(fForm->CodeEdit(), u"P1"_s));
    Settle();
    QVERIFY(!Item());
    QVERIFY2(OverlayText(fForm).contains(u"500"_s), qPrintable(OverlayText(fForm)));
    QCOMPARE(fForm->CodeEdit()->text(), QString());
    QTRY_COMPARE(QApplication::focusWidget(), fForm->CodeEdit());
  }

  // "Clear All": No closes the question and nothing else; Yes empties the
  // screen first, then deletes every request of the user behind the busy
  // overlay; a failure shows on the screen.
  void clearAll_data()
  {
    QTest::addColumn<bool>("yes");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("trace");
    // The question lies over the card, so the count is 2 until No removes it. The status in this
    // row is never used.
    QTest::newRow("no") << false << 200 << QStringList{u"2:Clear All Labels?"_s, u"1:card"_s};
    // (The clearing ends like every booking, with a finished event: the
    // screen empties its stack once more.)
    QTest::newRow("yes") << true << 200
                         << QStringList{
                              u"2:Clear All Labels?"_s, u"1:card"_s, u"0:-"_s, u"1:busy"_s, u"0:-"_s, u"0:-"_s};
    // Same steps as a success up to the last one, where the error message takes the place of the
    // second emptying.
    QTest::newRow("yes, fails")
      << true << 500
      << QStringList{u"2:Clear All Labels?"_s, u"1:card"_s, u"0:-"_s, u"1:busy"_s, u"0:-"_s, u"1:error"_s};
  }

  void clearAll()
  {
    QFETCH(bool, yes);
    QFETCH(int, status);
    QFETCH(QStringList, trace);
    fShop->QueueWrite(TRecordingServer::Status(status));
    CHECKED(OpenItem());
    // The busy overlay of the lookup has to be gone before the observer is attached, or its
    // removal would show up in the trace.
    Settle();
    QPointer<TLabelPrintingItemForm> item = Item();
    QStringList seen;
    fForm->Layers()->OnChange([&](TLayers *layers) {
      QString d = Describe(layers);
      // The full error text is not fixed by this test, so a message containing the status is
      // reduced to the "error" used in the data.
      if (d.contains(u"500"_s))
        d = u"1:error"_s;
      seen << d;
    });
    // Removes the Good sound of the lookup, which would spoil the count of 0 at the end.
    fCapture.Sounds.clear();

    QTest::mouseClick(fForm->ClearAllButton(), Qt::LeftButton);
    // Fetched without waiting: the question must already be open when the click returns.
    TMessageForm *question = Overlay(fForm);
    QVERIFY(question);
    QCOMPARE(question->Message(), u"Clear All Labels?"_s);
    QVERIFY(question->ButtonsVisible());
    if (yes)
      question->YesButtonClick();
    else
      question->NoButtonClick();
    Settle();
    fForm->Layers()->OnChange({});

    QCOMPARE(seen, trace);
    QStringList expected{Lookup(u"P1"_s), Queued(101)};
    if (yes)
      expected << u"DELETE /api/labelprinting/U7"_s;
    // The DELETE path ends at the user, with no PLU, so it covers all of the user's labels and not
    // just those of the open card.
    QCOMPARE(Requests(), expected);
    // Yes destroys the card, even if the server then refuses; No leaves it alive.
    QCOMPARE(item.isNull(), yes);
    QCOMPARE(fCapture.Sounds.first(), TBeepType::Notify);
    QCOMPARE(fCapture.Sounds.count(TBeepType::Good), 0);
  }
};

// The German locale is what makes "12,5" a valid price and "2,5" a fraction in the rows above;
// under another locale these entries could be read differently.
TARNSCAN_GUI_TEST_MAIN_LOCALE(TLabelPrintingTest, "de_DE")

#include "tst_labelprinting.moc"
