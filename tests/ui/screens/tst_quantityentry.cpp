// The quantity rule of every booking card (Locate Stock quantity, Scanner
// Link item, Label Printing item, picking quantity, purchase order line
// quantity): what a typed or scanned text books, and which product code it
// leaves to look up next.
#include "events/eventbus.h"
#include "events/events.h"
#include "events/uiqueue.h"
#include "guitestmain.h"
#include "screens/quantityentry.h"
#include "settings/config.h"
#include "web/webproduct.h"

#include <QTest>

using namespace Qt::StringLiterals;
using TVerdict = TQuantityEntry::TVerdict;
using TKind = TQuantityEntry::TKind;

Q_DECLARE_METATYPE(TQuantityEntry::TVerdict)
Q_DECLARE_METATYPE(TQuantityEntry::TKind)
Q_DECLARE_METATYPE(TQuantityEntry::TScan::TAction)

class TQuantityEntryTest : public QObject
{
  Q_OBJECT

private slots:
  void cleanup() { Config().SetMaxQuantity(0); }

  // Decimal: every quantity field but the label count; Whole: the label count.
  void read_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxQuantity");
    QTest::addColumn<TKind>("kind");
    QTest::addColumn<TVerdict>("verdict");
    QTest::addColumn<QString>("quantity");  // booked (C format); empty unless Book
    QTest::addColumn<QString>("nextCode");

    const TKind dec = TKind::Decimal;
    const TKind whole = TKind::Whole;
    const TVerdict book = TVerdict::Book;
    const QString none;

    QTest::newRow("not a number") << u"abc"_s << 0 << dec << TVerdict::Invalid << none << none;
    QTest::newRow("empty") << u""_s << 0 << dec << TVerdict::Invalid << none << none;
    QTest::newRow("misplaced group separator") << u"1,2"_s << 0 << dec << TVerdict::Invalid << none << none;
    QTest::newRow("label count with a fraction") << u"2.5"_s << 0 << whole << TVerdict::Invalid << none << none;
    QTest::newRow("zero") << u"0"_s << 20 << dec << TVerdict::Zero << none << none;
    QTest::newRow("zero with decimals") << u"0.000"_s << 20 << dec << TVerdict::Zero << none << none;
    QTest::newRow("zero label count") << u"0"_s << 20 << whole << TVerdict::Zero << none << none;

    QTest::newRow("at the maximum") << u"20"_s << 20 << dec << book << u"20"_s << none;
    QTest::newRow("half") << u"0.5"_s << 20 << dec << book << u"0.5"_s << none;
    QTest::newRow("negative") << u"-2"_s << 20 << dec << book << u"-2"_s << none;
    QTest::newRow("plus sign") << u"+3"_s << 20 << dec << book << u"3"_s << none;
    QTest::newRow("no maximum") << u"123456"_s << 0 << dec << book << u"123456"_s << none;
    QTest::newRow("label count") << u"7"_s << 20 << whole << book << u"7"_s << none;

    // Above the maximum, below 8 digits: a warning, nothing booked.
    QTest::newRow("above the maximum") << u"21"_s << 20 << dec << TVerdict::AboveMaximum << none << none;
    QTest::newRow("fraction above") << u"12.7"_s << 5 << dec << TVerdict::AboveMaximum << none << none;
    QTest::newRow("7 digits above") << u"5012345"_s << 20 << dec << TVerdict::AboveMaximum << none << none;
    QTest::newRow("label count above") << u"5012"_s << 20 << whole << TVerdict::AboveMaximum << none << none;

    // A whole number of 8 or more digits: a product code typed by hand,
    // whatever the maximum.
    QTest::newRow("8 digits") << u"50123456"_s << 20 << dec << book << u"1"_s << u"50123456"_s;
    QTest::newRow("8 digits, no maximum") << u"50123456"_s << 0 << dec << book << u"1"_s << u"50123456"_s;
    QTest::newRow("EAN-13, no maximum") << u"5012345678900"_s << 0 << dec << book << u"1"_s << u"5012345678900"_s;
    QTest::newRow("8 digits with a fraction") << u"50123456.5"_s << 0 << dec << TVerdict::Invalid << none << none;
    QTest::newRow("leading zeros") << u"000123456"_s << 20 << dec << book << u"1"_s << u"000123456"_s;
    QTest::newRow("EAN-13") << u"4006381333931"_s << 20 << dec << book << u"1"_s << u"4006381333931"_s;
    QTest::newRow("plus is no part of the code")
      << u"+4006381333931"_s << 20 << dec << book << u"1"_s << u"4006381333931"_s;

    // Too long for the field: a code, also without a maximum.
    QTest::newRow("16 digits") << u"0004006381333931"_s << 20 << dec << book << u"1"_s << u"0004006381333931"_s;
    QTest::newRow("16 digits, no maximum")
      << u"1234567890123456"_s << 0 << dec << book << u"1"_s << u"1234567890123456"_s;
    QTest::newRow("beyond 64 bits") << u"123456789012345678901234"_s << 0 << dec << book << u"1"_s
                                    << u"123456789012345678901234"_s;
    QTest::newRow("label count beyond 32 bits, no maximum")
      << u"2147483648"_s << 0 << whole << book << u"1"_s << u"2147483648"_s;
    QTest::newRow("plus, 16 digits") << u"+1234567890123456"_s << 0 << dec << book << u"1"_s << u"1234567890123456"_s;
    // Leading zeros count as digits: a code, never a quantity of 13 digits.
    QTest::newRow("16 characters, 13 digits' value")
      << u"0004006381333931"_s << 0 << dec << book << u"1"_s << u"0004006381333931"_s;
    // No scanner types a minus: never a code, and too long for a quantity.
    QTest::newRow("minus, 16 digits") << u"-1234567890123456"_s << 0 << dec << TVerdict::Invalid << none << none;
  }

  void read()
  {
    QFETCH(QString, text);
    QFETCH(int, maxQuantity);
    QFETCH(TKind, kind);
    QFETCH(TVerdict, verdict);
    QFETCH(QString, quantity);
    QFETCH(QString, nextCode);

    Config().SetMaxQuantity(maxQuantity);
    const TQuantityEntry::TReading reading = TQuantityEntry::Read(text, kind);
    QCOMPARE(reading.Verdict, verdict);
    if (verdict == TVerdict::Book)
      QCOMPARE(reading.Quantity, TCurrency::FromText(quantity, QLocale::c()));
    QCOMPARE(reading.NextCode, nextCode);
  }

  // A scan into the field is a product code, never a number. The card's own
  // product adds what the scan counts (its code 1, a barcode its pack size
  // or 1 for QTY 0, a label its count; a label count 1 a scan); another
  // product books what the field held, and nothing when that would book
  // nothing.
  void scan_data()
  {
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("scanned");
    QTest::addColumn<int>("maxQuantity");
    QTest::addColumn<TKind>("kind");
    QTest::addColumn<TQuantityEntry::TScan::TAction>("action");
    QTest::addColumn<QString>("figure");  // Add: the new total; Book: the quantity booked; Refuse: the warning
    QTest::addColumn<QString>("nextCode");

    using TAction = TQuantityEntry::TScan::TAction;
    const TKind dec = TKind::Decimal;
    const QString gs = QString(QChar(0x1D));
    QTest::newRow("own code") << u"1"_s << u"P1"_s << 0 << dec << TAction::Add << u"2"_s << QString();
    QTest::newRow("own PLU") << u"3"_s << u"101"_s << 0 << dec << TAction::Add << u"4"_s << QString();
    QTest::newRow("barcode of QTY 0") << u"1"_s << u"5000000000012"_s << 0 << dec << TAction::Add << u"2"_s
                                      << QString();
    QTest::newRow("case of 12") << u"2"_s << u"]E05000000000128"_s << 0 << dec << TAction::Add << u"14"_s << QString();
    QTest::newRow("as GTIN-14") << u"2"_s << u"05000000000128"_s << 0 << dec << TAction::Add << u"14"_s << QString();
    QTest::newRow("label with a count") << u"1"_s << u"]C10205000000000012"_s + gs + u"3724"_s << 0 << dec
                                        << TAction::Add << u"25"_s << QString();
    QTest::newRow("label count: 1 a scan")
      << u"4"_s << u"]E05000000000128"_s << 0 << TKind::Whole << TAction::Add << u"5"_s << QString();
    QTest::newRow("total above the maximum") << u"10"_s << u"]E05000000000128"_s << 20 << dec << TAction::Refuse
                                             << u"Quantity Above Maximum 20"_s << QString();
    QTest::newRow("another product, EAN-13, no maximum")
      << u"1"_s << u"5012345678900"_s << 0 << dec << TAction::Book << u"1"_s << u"5012345678900"_s;
    QTest::newRow("another product, EAN-8")
      << u"3"_s << u"96385074"_s << 0 << dec << TAction::Book << u"3"_s << u"96385074"_s;
    QTest::newRow("another product, GS1")
      << u"2"_s << u"]C10105012345678900"_s << 0 << dec << TAction::Book << u"2"_s << u"5012345678900"_s;
    QTest::newRow("held no number") << u"abc"_s << u"5012345678900"_s << 0 << dec << TAction::Refuse
                                    << u"Invalid Quantity"_s << QString();
    QTest::newRow("held above the maximum")
      << u"30"_s << u"5012345678900"_s << 20 << dec << TAction::Refuse << u"Quantity Above Maximum 20"_s << QString();
    QTest::newRow("held zero") << u"0"_s << u"5012345678900"_s << 0 << dec << TAction::Refuse
                               << u"Nothing To Book: Quantity Is 0"_s << QString();
    QTest::newRow("held a code") << u"50123456"_s << u"5012345678900"_s << 0 << dec << TAction::Refuse
                                 << u"Invalid Quantity"_s << QString();
    QTest::newRow("unreadable label") << u"1"_s << u"(01)05012345678901"_s << 0 << dec << TAction::Refuse
                                      << u"Invalid GS1 Code: Wrong Check Digit In (01)"_s << QString();
  }

  void scan()
  {
    QFETCH(QString, held);
    QFETCH(QString, scanned);
    QFETCH(int, maxQuantity);
    QFETCH(TKind, kind);
    QFETCH(TQuantityEntry::TScan::TAction, action);
    QFETCH(QString, figure);
    QFETCH(QString, nextCode);

    TWebProduct product;
    product.PLUCode = 101;
    product.StockCode = u"P1"_s;
    TWebBarcode unit;
    unit.Barcode = u"5000000000012"_s;
    TWebBarcode pack;
    pack.Barcode = u"5000000000128"_s;
    pack.Qty = TCurrency::FromInt(12);
    product.Barcode = {unit, pack};

    Config().SetMaxQuantity(maxQuantity);
    const TQuantityEntry::TScan scan =
      TQuantityEntry::Scan(held, {scanned, TEntryKind::Scanned, TEntryEnd::Enter}, TProductCodes(product), kind);
    QCOMPARE(scan.Action, action);
    switch (action) {
    case TQuantityEntry::TScan::TAction::Add: QCOMPARE(scan.Total, TCurrency::FromText(figure, QLocale::c())); break;
    case TQuantityEntry::TScan::TAction::Book:
      QCOMPARE(scan.Held.Quantity, TCurrency::FromText(figure, QLocale::c()));
      QCOMPARE(scan.Held.NextCode, nextCode);
      break;
    case TQuantityEntry::TScan::TAction::Refuse: QCOMPARE(scan.Warning, figure); break;
    }
  }

  // Enter posts the quantity to book from the card; Take gives back the code
  // as typed for that very event, once, and reads an event it did not post
  // from the value.
  void enterAndTake()
  {
    Config().SetMaxQuantity(20);
    const QObject card;
    QList<TEventPtr<IQuantityEvent>> posted;
    TEventSubscription subscription = Bus().Subscribe<IQuantityEvent>(
      TDeliveryMode::MainAsync,
      std::function<void(const TEventPtr<IQuantityEvent> &)>([&](const TEventPtr<IQuantityEvent> &e) { posted << e; }));

    TQuantityEntry entry;
    QCOMPARE(entry.Enter(&card, {u"abc"_s}), TVerdict::Invalid);
    QCOMPARE(entry.Enter(&card, {u"0"_s}), TVerdict::Zero);
    QCOMPARE(entry.Enter(&card, {u"0004006381333931"_s}), TVerdict::Book);
    QCOMPARE(entry.Enter(&card, {u"3"_s}), TVerdict::Book);
    TUiQueue::Drain();
    subscription->WaitFor();
    Bus().Unsubscribe(subscription);

    QCOMPARE(posted.size(), 2);
    QCOMPARE(posted.at(0)->Sender(), &card);
    QCOMPARE(posted.at(0)->Value(), TCurrency::FromInt(1));
    QCOMPARE(entry.Take(*posted.at(0)).NextCode, u"0004006381333931"_s);
    QCOMPARE(entry.Take(*posted.at(1)).Quantity, TCurrency::FromInt(3));

    const TQuantityEvent foreign(&card, TCurrency::FromInt(12345678));
    const TQuantityEntry::TReading reading = entry.Take(foreign);
    QCOMPARE(reading.Quantity, TCurrency::FromInt(1));
    QCOMPARE(reading.NextCode, u"12345678"_s);
  }
};

TARNSCAN_GUI_TEST_MAIN(TQuantityEntryTest)

#include "tst_quantityentry.moc"
