// Locate Stock: the screen, its location card and quantity card, typed into
// like a scanner against a local recording server.
#include "events/client.h"
#include "events/events.h"
#include "events/uiqueue.h"
#include "guitestmain.h"
#include "shell/editbehaviour.h"
#include "session.h"
#include "screens/scanworker.h"
#include "screens/stock/locatestockform.h"
#include "screens/stock/locatestockitemform.h"
#include "screens/stock/locatestockitemqtyform.h"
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

QString Booking(int plu, const char *quantity, const char *location = "A-01")
{
  return u"PUT /stocklocation [{\"Location\":\""_s + QLatin1StringView(location) + u"\",\"PLUCode\":"_s +
    QString::number(plu) + u",\"Quantity\":"_s + QLatin1StringView(quantity) + u"}]"_s;
}

}  // namespace

using ScannerInput::Enter;
using ScannerInput::Settle;

class TLocateStockTest : public QObject
{
  Q_OBJECT

private:
  GuiTest::TCapture fCapture;
  GuiTest::TSession fSession{fCapture};
  TShop *fShop = nullptr;                 // kept by fSession
  GuiTest::TScreenHost *fHost = nullptr;  // kept by fSession
  QPointer<TLocateStockForm> fForm;

  TLocateStockItemForm *LocationCard() const
  {
    return fForm ? qobject_cast<TLocateStockItemForm *>(fForm->Layers()->GetLayer()) : nullptr;
  }
  TLocateStockItemQtyForm *QtyCard() const
  {
    TLocateStockItemForm *card = LocationCard();
    return card ? qobject_cast<TLocateStockItemQtyForm *>(card->Layers()->GetLayer()) : nullptr;
  }
  static QString OverlayText(const TScanForm *form) { return GuiTest::OverlayText(form ? form->Layers() : nullptr); }
  QStringList Requests() const { return fShop->Lines(); }

  // Product "P1" (PLU 101) at location "A-01": the quantity card is open,
  // its "1" selected.
  void OpenQuantityCard()
  {
    CHECKED(Enter(fForm->CodeEdit(), u"p1"_s));
    QTRY_VERIFY(LocationCard());
    CHECKED(Enter(LocationCard()->LocationEdit(), u"A-01"_s));
    QTRY_VERIFY(QtyCard());
    QTRY_COMPARE(QApplication::focusWidget(), QtyCard()->QuantityEdit());
    QTRY_COMPARE(QtyCard()->QuantityEdit()->selectedText(), u"1"_s);
  }

private slots:
  void init()
  {
    fShop = fSession.Keep(std::make_unique<TShop>());
    const QList<std::pair<QString, int>> products{
      {u"P1"_s, 101},         {u"5012"_s, 5012},           {u"150"_s, 150},       {u"4006381333931"_s, 4711},
      {u"0012345"_s, 12345},  {u"1234567890123456"_s, 16}, {u"50120000"_s, 5012}, {u"50123456"_s, 5013},
      {u"00123456"_s, 123456}};
    for (const auto &[code, plu] : products)
      fShop->SetProduct(code, GuiTest::ProductJson({.Plu = plu, .StockCode = code.toUtf8()}));
    GuiTest::ResetSettings(fShop->BaseURL());

    fHost = fSession.Open();
    fForm = fHost->Open(new TLocateStockForm(fHost->Window()));
    QCOMPARE(fForm->Caption(), u"Locate Stock"_s);
    QTRY_COMPARE(QApplication::focusWidget(), fForm->CodeEdit());
    fCapture.Clear();
  }

  void cleanup() { fSession.End(); }

  // The location card shows the product and the branch's stock level.
  void locationCard()
  {
    CHECKED(Enter(fForm->CodeEdit(), u"p1"_s));
    QTRY_VERIFY(LocationCard());
    QCOMPARE(LocationCard()->StockCodeLabel()->text(), u"P1"_s);
    QCOMPARE(LocationCard()->Descr1Label()->text(), u"Garden hose"_s);
    QCOMPARE(LocationCard()->Descr2Label()->text(), u"25 m"_s);
    QCOMPARE(LocationCard()->StockLevelLabel()->text(), u"7,5"_s);
    QTRY_COMPARE(QApplication::focusWidget(), LocationCard()->LocationEdit());
    Settle();
    QCOMPARE(fForm->CodeEdit()->text(), u"P1"_s);
    QCOMPARE(fCapture.Sounds, QList<TBeepType>{TBeepType::Good});
  }

  // One booking from the quantity card: the direction is the one chosen when
  // Enter is pressed (clicks made after the card opened), a number above the
  // a whole number of 8 or more digits is a product code typed by hand: 1 is
  // booked and the code looked up, exactly as typed, whatever the maximum.
  void booking_data()
  {
    QTest::addColumn<QStringList>("clicks");  // "in"/"out", after the card opened
    QTest::addColumn<int>("maxQuantity");
    QTest::addColumn<QString>("typed");     // null: Enter on the untouched "1"
    QTest::addColumn<QString>("booked");    // the Quantity sent
    QTest::addColumn<QString>("nextCode");  // looked up afterwards, or empty

    const QStringList none;
    const QStringList out{u"out"_s};
    QTest::newRow("untouched, In by default") << none << 0 << QString() << u"1"_s << QString();
    QTest::newRow("out") << out << 0 << u"2,5"_s << u"-2.5"_s << QString();
    QTest::newRow("out, then in again") << QStringList{u"out"_s, u"in"_s} << 0 << u"3"_s << u"3"_s << QString();
    QTest::newRow("negative entry, out") << out << 0 << u"-4"_s << u"4"_s << QString();
    QTest::newRow("at the maximum") << none << 100 << u"100"_s << u"100"_s << QString();
    QTest::newRow("no maximum") << none << 0 << u"5012"_s << u"5012"_s << QString();
    QTest::newRow("8 digits") << none << 100 << u"50120000"_s << u"1"_s << u"50120000"_s;
    QTest::newRow("8 digits, out") << out << 100 << u"50120000"_s << u"-1"_s << u"50120000"_s;
    QTest::newRow("8 digits, no maximum") << none << 0 << u"50123456"_s << u"1"_s << u"50123456"_s;
    QTest::newRow("EAN-13") << none << 100 << u"4006381333931"_s << u"1"_s << u"4006381333931"_s;
    QTest::newRow("leading zeros") << none << 100 << u"00123456"_s << u"1"_s << u"00123456"_s;
    QTest::newRow("16 digits") << none << 100 << u"1234567890123456"_s << u"1"_s << u"1234567890123456"_s;
    // Too long to hold as a quantity: a code even without a maximum.
    QTest::newRow("16 digits, no maximum") << none << 0 << u"1234567890123456"_s << u"1"_s << u"1234567890123456"_s;
  }

  // Counting by scanning: the card's own product scanned again adds to the
  // field (its code 1, a barcode its pack size, a GS1 label its count), the
  // total shows selected, and one Enter books it once. Another product
  // scanned there books what the field held and is looked up next.
  // A product code scanned into the location field is no location: a GS1
  // label or digits with a valid EAN/UPC check digit warn and open nothing;
  // any other scan, and anything typed, is a location.
  void productScannedAsLocation_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("scanned");
    QTest::addColumn<bool>("product");
    QTest::newRow("EAN-13") << u"5012345678900"_s << true << true;
    QTest::newRow("EAN-8") << u"96385074"_s << true << true;
    QTest::newRow("GS1 label") << u"]C10105012345678900"_s << true << true;
    QTest::newRow("wrong check digit") << u"5012345678901"_s << true << false;
    QTest::newRow("a location") << u"A-01"_s << true << false;
    QTest::newRow("EAN-13 typed") << u"5012345678900"_s << false << false;
  }

  void productScannedAsLocation()
  {
    QFETCH(QString, text);
    QFETCH(bool, scanned);
    QFETCH(bool, product);
    CHECKED(Enter(fForm->CodeEdit(), u"p1"_s));
    QTRY_VERIFY(LocationCard());
    QLineEdit *field = LocationCard()->LocationEdit();
    QTRY_COMPARE(QApplication::focusWidget(), field);
    if (scanned)
      TEditBehaviour::Deliver(field, {text, TEntryKind::Scanned, TEntryEnd::Enter});
    else
      CHECKED(Enter(field, text));
    Settle();
    QCOMPARE(OverlayText(LocationCard()), product ? u"That is a product: scan the location"_s : QString());
    QCOMPARE(QtyCard() != nullptr, !product);
    QCOMPARE(Requests(), QStringList{Lookup(u"P1"_s)});
  }

  void countingByScanning_data()
  {
    QTest::addColumn<QStringList>("scans");
    QTest::addColumn<QString>("booked");
    QTest::addColumn<QString>("nextCode");
    // The card opened by a scan of the product (1), a scan, a case of 12.
    QTest::newRow("scan, scan, case of 12")
      << QStringList{u"5000000000012"_s, u"5000000000128"_s} << u"14"_s << QString();
    QTest::newRow("its code counts 1") << QStringList{u"P1"_s} << u"2"_s << QString();
    QTest::newRow("GS1 label with a count")
      << QStringList{u"]C10205000000000012"_s + QChar(0x1D) + u"3724"_s} << u"25"_s << QString();
    QTest::newRow("another product") << QStringList{u"P1"_s, u"4006381333931"_s} << u"2"_s << u"4006381333931"_s;
  }

  void countingByScanning()
  {
    QFETCH(QStringList, scans);
    QFETCH(QString, booked);
    QFETCH(QString, nextCode);
    fShop->SetProduct(u"P1"_s,
                      GuiTest::ProductJson({.Plu = 101,
                                            .StockCode = "P1",
                                            .Barcodes = R"({"BARCODE":"5000000000012","QTY":0},)"
                                                        R"({"BARCODE":"5000000000128","QTY":12})"}));
    CHECKED(OpenQuantityCard());
    QPointer<TLocateStockItemQtyForm> card = QtyCard();
    for (const QString &scan : scans) {
      QTRY_COMPARE(QApplication::focusWidget(), card->QuantityEdit());
      TEditBehaviour::Deliver(card->QuantityEdit(), {scan, TEntryKind::Scanned, TEntryEnd::Enter});
    }
    if (nextCode.isEmpty()) {
      Settle();
      QCOMPARE(OverlayText(card), QString());
      QCOMPARE(Requests(), QStringList{Lookup(u"P1"_s)});  // nothing booked yet
      QCOMPARE(card->QuantityEdit()->text(), booked);
      QCOMPARE(card->QuantityEdit()->selectedText(), booked);
      CHECKED(Enter(card->QuantityEdit(), QString()));
    }
    Settle();
    QStringList expected{Lookup(u"P1"_s), Booking(101, booked.toLatin1().constData())};
    if (!nextCode.isEmpty())
      expected << Lookup(nextCode);
    QCOMPARE(Requests(), expected);
  }

  // Closing the task with a counted total not booked asks first: No keeps
  // the card and its total, Yes closes; nothing is booked either way. A
  // total booked closes without a question.
  void closingWithCountedTotalAsks()
  {
    CHECKED(OpenQuantityCard());
    QPointer<TLocateStockItemQtyForm> card = QtyCard();
    QTRY_COMPARE(QApplication::focusWidget(), card->QuantityEdit());
    TEditBehaviour::Deliver(card->QuantityEdit(), {u"P1"_s, TEntryKind::Scanned, TEntryEnd::Enter});
    Settle();
    int closed = 0;
    QVERIFY(!fForm->QueryClose([&] { ++closed; }));
    auto *question = GuiTest::Top<TMessageForm>(card->Layers());
    QVERIFY(question);
    QCOMPARE(question->MessageLabel()->text(), u"2 counted, not booked: close anyway?"_s);
    question->NoButtonClick();
    Settle();
    QCOMPARE(closed, 0);
    QCOMPARE(card->QuantityEdit()->text(), u"2"_s);
    QVERIFY(!fForm->QueryClose([&] { ++closed; }));
    GuiTest::Top<TMessageForm>(card->Layers())->YesButtonClick();
    Settle();
    QCOMPARE(closed, 1);
    QCOMPARE(Requests(), QStringList{Lookup(u"P1"_s)});

    CHECKED(Enter(card->QuantityEdit(), QString()));
    Settle();
    QCOMPARE(Requests(), (QStringList{Lookup(u"P1"_s), Booking(101, "2")}));
    QVERIFY(fForm->QueryClose([&] { ++closed; }));
  }

  void booking()
  {
    QFETCH(QStringList, clicks);
    QFETCH(int, maxQuantity);
    QFETCH(QString, typed);
    QFETCH(QString, booked);
    QFETCH(QString, nextCode);

    Config().SetMaxQuantity(maxQuantity);
    CHECKED(OpenQuantityCard());
    for (const QString &click : clicks)
      QTest::mouseClick(click == u"in"_s ? fForm->InLayout() : fForm->OutLayout(), Qt::LeftButton);
    const bool in = clicks.isEmpty() || clicks.last() == u"in"_s;
    QCOMPARE(fForm->InSelect()->isVisible(), in);
    QCOMPARE(fForm->OutSelect()->isVisible(), !in);
    QPointer<TLocateStockItemForm> firstCard = LocationCard();

    CHECKED(Enter(QtyCard()->QuantityEdit(), typed));
    Settle();

    QStringList expected{Lookup(u"P1"_s), Booking(101, booked.toLatin1().constData())};
    if (!nextCode.isEmpty())
      expected << Lookup(nextCode);
    QCOMPARE(Requests(), expected);
    QVERIFY(firstCard.isNull());  // both cards closed and released

    if (nextCode.isEmpty()) {
      QVERIFY(fForm->Layers()->IsEmpty());
      QCOMPARE(fForm->CodeEdit()->text(), QString());
      QTRY_COMPARE(QApplication::focusWidget(), fForm->CodeEdit());
      // Good sounds for the card and for the location; none for the booking.
      QCOMPARE(fCapture.Sounds, (QList<TBeepType>{TBeepType::Good, TBeepType::Good}));
    } else {
      QVERIFY(LocationCard());
      QCOMPARE(LocationCard()->StockCodeLabel()->text(), nextCode);
      QCOMPARE(fForm->CodeEdit()->text(), nextCode);
      QTRY_COMPARE(QApplication::focusWidget(), LocationCard()->LocationEdit());
    }
    QCOMPARE(fForm->In(), in);  // the choice survives the booking
  }

  // Entries that send nothing: a warning on the card (or none), the field
  // keeps its text and gets the focus back.
  void refused_data()
  {
    QTest::addColumn<QString>("mask");
    QTest::addColumn<int>("maxQuantity");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("quantity");  // null: the location is refused
    QTest::addColumn<QString>("warning");   // empty: none

    const QString mask = u"^[A-Z]-[0-9]{2}$"_s;
    QTest::newRow("location outside the mask") << mask << 0 << u"A-1"_s << QString() << u"Invalid Location"_s;
    QTest::newRow("empty location") << mask << 0 << QString(u""_s) << QString() << QString();
    QTest::newRow("not a number") << QString() << 0 << u"A-01"_s << u"abc"_s << u"Invalid Quantity"_s;
    QTest::newRow("empty quantity") << QString() << 0 << u"A-01"_s << u""_s << u"Invalid Quantity"_s;
    QTest::newRow("misplaced group separator") << QString() << 0 << u"A-01"_s << u"1.2"_s << u"Invalid Quantity"_s;
    QTest::newRow("zero") << QString() << 0 << u"A-01"_s << u"0"_s << QString();
    QTest::newRow("zero with decimals") << QString() << 0 << u"A-01"_s << u"0,000"_s << QString();
  }

  void refused()
  {
    QFETCH(QString, mask);
    QFETCH(int, maxQuantity);
    QFETCH(QString, location);
    QFETCH(QString, quantity);
    QFETCH(QString, warning);

    Config().SetLocationMask(mask);
    Config().SetMaxQuantity(maxQuantity);
    CHECKED(Enter(fForm->CodeEdit(), u"P1"_s));
    QTRY_VERIFY(LocationCard());
    QLineEdit *locationEdit = LocationCard()->LocationEdit();
    CHECKED(Enter(locationEdit, location));
    QLineEdit *field = locationEdit;
    TScanForm *card = LocationCard();
    if (!quantity.isNull()) {
      QTRY_VERIFY(QtyCard());
      field = QtyCard()->QuantityEdit();
      card = QtyCard();
      CHECKED(Enter(field, quantity));
    }
    Settle();

    QCOMPARE(Requests(), QStringList{Lookup(u"P1"_s)});
    QCOMPARE(OverlayText(card), warning);
    QCOMPARE(field->text(), quantity.isNull() ? location : quantity);
    QTRY_COMPARE(QApplication::focusWidget(), field);
    QCOMPARE(fCapture.Sounds.count(TBeepType::Bad), warning.isEmpty() ? 0 : 1);
    if (quantity.isNull())
      QVERIFY(!QtyCard());
  }

  // With an empty mask every non-empty location is accepted; a further
  // valid location stacks a further quantity card, which books at its own
  // location.
  void furtherLocationStacksCard()
  {
    CHECKED(OpenQuantityCard());
    QPointer<TLocateStockItemQtyForm> first = QtyCard();
    QCOMPARE(first->Location(), u"A-01"_s);

    LocationCard()->LocationEdit()->setFocus();
    CHECKED(Enter(LocationCard()->LocationEdit(), u"zz 9"_s));
    QTRY_VERIFY(QtyCard() != first.data());
    QCOMPARE(QtyCard()->Location(), u"ZZ 9"_s);
    QCOMPARE(LocationCard()->Layers()->Count(), 2);
    QVERIFY(!first.isNull());

    CHECKED(Enter(QtyCard()->QuantityEdit(), u"2"_s));
    Settle();
    QCOMPARE(Requests(), (QStringList{Lookup(u"P1"_s), Booking(101, "2", "ZZ 9")}));
    QVERIFY(first.isNull());
    QVERIFY(fForm->Layers()->IsEmpty());
  }

  // A failed booking leaves both cards open with the error on the quantity
  // card; the next Enter removes it and books again.
  void failedBookingRetried()
  {
    fShop->QueueWrite(TRecordingServer::Status(500));
    CHECKED(OpenQuantityCard());
    QPointer<TLocateStockItemQtyForm> card = QtyCard();
    CHECKED(Enter(card->QuantityEdit(), u"7"_s));
    Settle();

    QCOMPARE(QtyCard(), card.data());
    QVERIFY2(OverlayText(card).contains(u"500"_s), qPrintable(OverlayText(card)));
    QCOMPARE(card->QuantityEdit()->text(), u"7"_s);
    QCOMPARE(fForm->CodeEdit()->text(), u"P1"_s);

    // The field kept the focus and its text: Enter again.
    QCOMPARE(QApplication::focusWidget(), card->QuantityEdit());
    QTest::keyClick(card->QuantityEdit(), Qt::Key_Return);
    Settle();
    QCOMPARE(Requests(), (QStringList{Lookup(u"P1"_s), Booking(101, "7"), Booking(101, "7")}));
    QVERIFY(card.isNull());
    QVERIFY(fForm->Layers()->IsEmpty());
    QCOMPARE(fForm->CodeEdit()->text(), QString());
  }

  // The lookup's other outcomes stay on the screen, as on Product Lookup.
  void lookupOutcomes_data()
  {
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("overlay");
    QTest::newRow("not found") << u"X9"_s << 404 << u"Not Found"_s;
    QTest::newRow("server error") << u"E1"_s << 500 << u"500"_s;
  }

  void lookupOutcomes()
  {
    QFETCH(QString, code);
    QFETCH(int, status);
    QFETCH(QString, overlay);

    fShop->Server().Enqueue("GET", "/product", TRecordingServer::Status(status));
    CHECKED(Enter(fForm->CodeEdit(), code));
    Settle();
    QVERIFY2(OverlayText(fForm).contains(overlay), qPrintable(OverlayText(fForm)));
    QCOMPARE(fForm->Layers()->Count(), 1);
    QVERIFY(fForm->CodeEdit()->isEnabled());
    QTRY_COMPARE(QApplication::focusWidget(), fForm->CodeEdit());
    QCOMPARE(fForm->CodeEdit()->selectedText(), code);
  }

  // Enter in an empty code field sends nothing and keeps the focus there.
  void emptyCode()
  {
    CHECKED(Enter(fForm->CodeEdit(), u""_s));
    Settle();
    QCOMPARE(fShop->Server().RequestCount(), 0);
    QCOMPARE(QApplication::focusWidget(), fForm->CodeEdit());
  }

  // Closing the screen while a booking waits for the server (another
  // request holds the line): the booking still runs with the direction
  // chosen, and nothing shows afterwards.
  void closeDuringBooking()
  {
    CHECKED(OpenQuantityCard());
    TRecordingServer::TReply slow = TRecordingServer::Status(404);
    slow.DelayMs = 300;
    fShop->Server().Enqueue("GET", "/product", slow);
    QObject stranger;
    TScanWorker::LookupProduct(&stranger, u"SLOW"_s);
    QTRY_COMPARE(fShop->Server().RequestCount(), 2);

    QTest::mouseClick(fForm->OutLayout(), Qt::LeftButton);
    CHECKED(Enter(QtyCard()->QuantityEdit(), u"3"_s));
    fHost->Layers()->RemoveAll();
    TUiQueue::Drain();
    QVERIFY(fForm.isNull());
    Settle();
    QCOMPARE(Requests().last(), Booking(101, "-3"));
    QCOMPARE(fCapture.Sounds.count(TBeepType::Bad), 0);
  }
};

TARNSCAN_GUI_TEST_MAIN_LOCALE(TLocateStockTest, "de_DE")

#include "tst_locatestock.moc"
