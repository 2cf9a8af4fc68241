// The development server's store rules, in-process on a fresh in-memory demo
// shop for every case. The wire, the command line and the signals are checked
// against the real binary in tst_devserver.

#include "apierror.h"
#include "database.h"
#include "demoseeder.h"
#include "mobilestore.h"

#include <QtTest>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The smallest value a quantity can hold: its negation does not fit.
const QString kLowest = u"-922337203685477.5808"_s;

TCurrency C(const QString &text)
{
  return TCurrency::FromJsonNumber(text.toStdString());
}

QString D(TCurrency value)
{
  return QString::fromStdString(value.ToJsonText());
}

// The HTTP status a store call refuses with; 200 when it goes through.
template <class Fn> int StatusOf(Fn &&fn)
{
  try {
    fn();
    return 200;
  } catch (const EApiError &e) {
    return e.Status();
  }
}

// The demo shop in memory, seeded once per case.
struct TShop
{
  TDatabase Db{":memory:"};
  TMobileStore Store{Db};
  TShop() { TDemoSeeder(Db).SeedDemo(); }

  std::int64_t Count(const char *sql)
  {
    std::int64_t n = 0;
    Db.Read([&] {
      auto q = Db.Prepare(sql);
      if (q.Step())
        n = q.Int64(0);
    });
    return n;
  }

  // Every stock-location row: (location, PLU) -> scaled quantity.
  std::map<std::pair<std::string, int>, std::int64_t> StockLocationRows()
  {
    std::map<std::pair<std::string, int>, std::int64_t> rows;
    Db.Read([&] {
      auto q = Db.Prepare("SELECT location, plucode, quantity FROM stocklocation");
      while (q.Step())
        rows[{q.Text(0), q.Int(1)}] = q.Int64(2);
    });
    return rows;
  }

  // Picked of the list's lines that hold the product, in line order.
  QStringList PickedOf(qint32 no, qint32 plu)
  {
    QStringList picked;
    const std::optional<TWebPickingList> list = Store.FindPickingList(no, true);
    for (const TWebPickingListLine &line : list->Lines)
      if (line.PLUCode == plu)
        picked << D(line.Picked);
    return picked;
  }

  // "PLU|BARCODE|QTY|PRICE"
  TWebBarcode AddBarcode(const QString &row)
  {
    const QStringList f = row.split(u'|');
    return Store.AddBarcode({f[0].toInt(), f[1], C(f[2]), C(f[3])});
  }
};

}  // namespace

class TMobileStoreTest : public QObject
{
  Q_OBJECT

  std::unique_ptr<TShop> fShop;

private slots:
  void init() { fShop = std::make_unique<TShop>(); }
  void cleanup() { fShop.reset(); }

  void productLookup_data()
  {
    QTest::addColumn<QString>("barcodeFirst");  // "PLU|BARCODE|QTY|PRICE" added before the lookup
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("plu");
    QTest::newRow("barcode with leading zeros") << QString() << u"0012345001079"_s << 1001;
    QTest::newRow("upc-a: 12 digits with a leading zero") << QString() << u"012345001079"_s << 1001;
    QTest::newRow("upc-a only for 12 digits") << QString() << u"12345001079"_s << 0;
    QTest::newRow("stock code") << QString() << u"PN102"_s << 1002;
    // What a scan screen sends for a GS1 case label: the case's GTIN-14.
    QTest::newRow("case GTIN-14") << QString() << u"10034567003591"_s << 1037;
    QTest::newRow("plu code") << QString() << u"1228"_s << 1228;
    QTest::newRow("plu past the catalogue") << QString() << u"1229"_s << 0;
    QTest::newRow("plu out of range") << QString() << u"99999999999"_s << 0;
    QTest::newRow("negative plu") << QString() << u"-1001"_s << 0;
    QTest::newRow("empty") << QString() << QString() << 0;
    QTest::newRow("barcode before plu") << u"1010|1002|0|0"_s << u"1002"_s << 1010;
    QTest::newRow("barcode before stock code") << u"1010|PN102|0|0"_s << u"PN102"_s << 1010;
    QTest::newRow("upc-a only for digits") << u"1010|0PN-000000001|0|0"_s << u"PN-000000001"_s << 0;
    QTest::newRow("12-digit barcode before upc-a") << u"1010|012345001079|0|0"_s << u"012345001079"_s << 1010;
  }
  void productLookup()
  {
    QFETCH(QString, barcodeFirst);
    QFETCH(QString, code);
    QFETCH(int, plu);
    if (!barcodeFirst.isEmpty())
      fShop->AddBarcode(barcodeFirst);
    const auto found = fShop->Store.FindProduct(code.toStdString(), false, false, false);
    QCOMPARE(found ? found->PLUCode : 0, plu);
    if (found)
      QVERIFY(found->Stock.empty() && found->Barcode.empty() && found->ReorderCode.empty());  // only when asked
  }

  void productEmbeds()
  {
    const auto p = fShop->Store.FindProduct("1002", true, true, true);
    QVERIFY(p);
    QCOMPARE(p->StockCode, u"PN102"_s);
    QCOMPARE(p->Stock.size(), std::size_t(2));
    QCOMPARE(p->Stock[0].BranchCode, u"01"_s);
    // The unit barcodes first, then the case of 6 (in the order they were added).
    QCOMPARE(p->Barcode.size(), std::size_t(3));
    QCOMPARE(p->Barcode[2].Barcode, u"8712345001148"_s);
    QCOMPARE(p->Barcode[2].Qty, TCurrency::FromInt(6));
    QVERIFY(!p->ReorderCode.empty());
  }

  void pick_data()
  {
    QTest::addColumn<int>("no");
    QTest::addColumn<int>("plu");
    QTest::addColumn<QStringList>("picks");  // all but the last are recorded first
    QTest::addColumn<QString>("location");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("picked");  // Picked of the product's lines afterwards

    const QString ok;
    QTest::newRow("recorded") << 7001 << 1002 << QStringList{u"2"_s} << u"A01-01"_s << 0 << ok << QStringList{u"2"_s};
    QTest::newRow("fraction") << 7005 << 1091 << QStringList{u"1.25"_s} << u"A01-01"_s << 0 << ok
                              << QStringList{u"1.25"_s};
    QTest::newRow("beyond a fully picked line")
      << 7002 << 1025 << QStringList{u"1"_s} << u"A01-01"_s << 0 << ok << QStringList{u"5"_s};
    QTest::newRow("take back part") << 7002 << 1025 << QStringList{u"-1.5"_s} << u"A01-01"_s << 0 << ok
                                    << QStringList{u"2.5"_s};

    // 7003 holds product 1073 on line 1 (6, 2 picked) and line 5 (4, none).
    QTest::newRow("fills the lines in order")
      << 7003 << 1073 << QStringList{u"7"_s} << u"B02-03"_s << 0 << ok << QStringList{u"6"_s, u"3"_s};
    QTest::newRow("fills both exactly") << 7003 << 1073 << QStringList{u"8"_s} << u"B02-03"_s << 0 << ok
                                        << QStringList{u"6"_s, u"4"_s};
    QTest::newRow("beyond every line to the first")
      << 7003 << 1073 << QStringList{u"10"_s} << u"B02-03"_s << 0 << ok << QStringList{u"8"_s, u"4"_s};
    QTest::newRow("take back from the last line first")
      << 7003 << 1073 << QStringList{u"7"_s, u"-4"_s} << u"B02-03"_s << 0 << ok << QStringList{u"5"_s, u"0"_s};
    QTest::newRow("take back everything")
      << 7003 << 1073 << QStringList{u"7"_s, u"-9"_s} << u"B02-03"_s << 0 << ok << QStringList{u"0"_s, u"0"_s};

    QTest::newRow("1 unknown list") << 4711 << 1002 << QStringList{u"1"_s} << u"A01-01"_s << 1
                                    << u"Picking list 4711 does not exist"_s << QStringList{};
    QTest::newRow("1 before an unknown location") << 4711 << 1002 << QStringList{u"1"_s} << u"Z99-99"_s << 1
                                                  << u"Picking list 4711 does not exist"_s << QStringList{};
    QTest::newRow("2 not on the list") << 7001 << 1003 << QStringList{u"1"_s} << u"A01-01"_s << 2
                                       << u"Product 1003 is not on picking list 7001"_s << QStringList{};
    QTest::newRow("2 unknown product") << 7001 << 999999 << QStringList{u"1"_s} << u"A01-01"_s << 2
                                       << u"Product 999999 is not on picking list 7001"_s << QStringList{};
    QTest::newRow("2 before an unknown location") << 7001 << 1003 << QStringList{u"1"_s} << u"Z99-99"_s << 2
                                                  << u"Product 1003 is not on picking list 7001"_s << QStringList{};
    QTest::newRow("3 unknown location") << 7001 << 1002 << QStringList{u"1"_s} << u"A09-01"_s << 3
                                        << u"Location A09-01 does not exist"_s << QStringList{u"0"_s};
    QTest::newRow("3 empty location") << 7001 << 1002 << QStringList{u"1"_s} << QString() << 3
                                      << u"Location  does not exist"_s << QStringList{u"0"_s};
    QTest::newRow("3 before taking back too much") << 7001 << 1002 << QStringList{u"-1"_s} << u"A09-01"_s << 3
                                                   << u"Location A09-01 does not exist"_s << QStringList{u"0"_s};
    QTest::newRow("4 nothing picked yet")
      << 7001 << 1002 << QStringList{u"-1"_s} << u"A01-01"_s << 4
      << u"Only 0 of product 1002 have been picked: cannot take back 1"_s << QStringList{u"0"_s};
    QTest::newRow("4 the lowest value")
      << 7001 << 1002 << QStringList{kLowest} << u"A01-01"_s << 4
      << u"Only 0 of product 1002 have been picked: cannot take back 922337203685477.5808"_s << QStringList{u"0"_s};
    QTest::newRow("nothing picked records nothing")
      << 7003 << 1073 << QStringList{u"0"_s} << u"B02-03"_s << 0 << ok << QStringList{u"2"_s, u"0"_s};
    QTest::newRow("4 more than both lines hold")
      << 7003 << 1073 << QStringList{u"7"_s, u"-9.5"_s} << u"B02-03"_s << 4
      << u"Only 9 of product 1073 have been picked: cannot take back 9.5"_s << QStringList{u"6"_s, u"3"_s};
  }
  void pick()
  {
    QFETCH(int, no);
    QFETCH(int, plu);
    QFETCH(QStringList, picks);
    QFETCH(QString, location);
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(QStringList, picked);

    for (qsizetype i = 0; i + 1 < picks.size(); ++i)
      QCOMPARE(fShop->Store.Pick(no, plu, C(picks[i]), location.toStdString()).Code, 0);
    const std::int64_t recordedBefore = fShop->Count("SELECT COUNT(*) FROM pick");

    const TMobileStore::TPickResult result = fShop->Store.Pick(no, plu, C(picks.last()), location.toStdString());
    QCOMPARE(result.Code, code);
    QCOMPARE(QString::fromStdString(result.Message), message);
    // A refused pick records nothing, nor does a pick of nothing.
    const bool records = code == 0 && !C(picks.last()).IsZero();
    QCOMPARE(fShop->Count("SELECT COUNT(*) FROM pick"), recordedBefore + (records ? 1 : 0));
    if (fShop->Store.FindPickingList(no, false))
      QCOMPARE(fShop->PickedOf(no, plu), picked);
  }

  void labelRequests_data()
  {
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("plu");
    QTest::addColumn<QStringList>("requests");  // "QUANTITY PRICE"; all but the last go through first
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("queued");  // "QUANTITY PRICE" afterwards, empty for no entry

    const QString none;
    QTest::newRow("first request") << u"LBL"_s << 1030 << QStringList{u"3 1.99"_s} << 200 << u"3 1.99"_s;
    QTest::newRow("adds, price 0 keeps the price")
      << u"LBL"_s << 1030 << QStringList{u"3 1.99"_s, u"2 0"_s} << 200 << u"5 1.99"_s;
    QTest::newRow("a price replaces the price")
      << u"LBL"_s << 1030 << QStringList{u"3 1.99"_s, u"1 2.49"_s} << 200 << u"4 2.49"_s;
    QTest::newRow("only a new price") << u"LBL"_s << 1030 << QStringList{u"3 1.99"_s, u"0 2.49"_s} << 200
                                      << u"3 2.49"_s;
    QTest::newRow("reaching 0 removes") << u"LBL"_s << 1030 << QStringList{u"3 1.99"_s, u"-3 0"_s} << 200 << none;
    QTest::newRow("seeded labels taken away") << u"DEMO"_s << 1001 << QStringList{u"-2 0"_s} << 200 << none;
    QTest::newRow("below 0 refused") << u"LBL"_s << 1030 << QStringList{u"3 1.99"_s, u"-4 2.49"_s} << 409
                                     << u"3 1.99"_s;
    QTest::newRow("below 0 from nothing") << u"LBL"_s << 1030 << QStringList{u"-1 0"_s} << 409 << none;
    QTest::newRow("negative price") << u"LBL"_s << 1030 << QStringList{u"3 1.99"_s, u"1 -0.01"_s} << 422 << u"3 1.99"_s;
    QTest::newRow("more than a count holds")
      << u"LBL"_s << 1030 << QStringList{u"2147483647 0"_s, u"1 0"_s} << 422 << u"2147483647 0"_s;
    QTest::newRow("unknown product") << u"LBL"_s << 999999 << QStringList{u"1 0"_s} << 404 << none;
  }
  void labelRequests()
  {
    QFETCH(QString, user);
    QFETCH(int, plu);
    QFETCH(QStringList, requests);
    QFETCH(int, status);
    QFETCH(QString, queued);
    const std::string u = user.toStdString();
    auto request = [&](const QString &text) {
      const QStringList f = text.split(u' ');
      return TWebLabelPrint{plu, f[0].toInt(), C(f[1])};
    };

    for (qsizetype i = 0; i + 1 < requests.size(); ++i)
      fShop->Store.AddLabelPrint(u, request(requests[i]));
    std::optional<TWebLabelPrint> answer;
    QCOMPARE(StatusOf([&] { answer = fShop->Store.AddLabelPrint(u, request(requests.last())); }), status);

    const auto entry = fShop->Store.FindLabelPrint(u, plu);
    QCOMPARE(entry ? QString::number(entry->Quantity) + u' ' + D(entry->Price) : QString(), queued);
    if (answer)  // the answer is what is queued now (quantity 0 once removed)
      QCOMPARE(QString::number(answer->Quantity) + u' ' + D(answer->Price),
               entry ? queued : u"0 "_s + D(answer->Price));
    // Another user's queue is not touched.
    if (user != u"DEMO"_s)
      QCOMPARE(fShop->Store.FindLabelPrint(TDemoSeeder::kDemoUser, TDemoSeeder::kFirstPlu)->Quantity, 2);
  }

  void stockLocationBooking_data()
  {
    QTest::addColumn<QStringList>("items");  // "LOCATION PLU QUANTITY"
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("rows");  // "LOCATION PLU QUANTITY" changed rows afterwards; 0: none left

    // Product 1020 lies only at C08-04 (1 to 60 of it); F08-03 and F08-04 hold none of it.
    QTest::newRow("a new row") << QStringList{u"F08-04 1020 10"_s} << 200 << QStringList{u"F08-04 1020 10"_s};
    QTest::newRow("signed items add up") << QStringList{u"F08-04 1020 10"_s, u"F08-04 1020 -2.5"_s} << 200
                                         << QStringList{u"F08-04 1020 7.5"_s};
    QTest::newRow("reaching 0 removes the row")
      << QStringList{u"F08-04 1020 3"_s, u"F08-04 1020 -3"_s} << 200 << QStringList{u"F08-04 1020 0"_s};
    QTest::newRow("several places and products") << QStringList{u"F08-04 1020 1"_s, u"F08-03 1021 0.5"_s} << 200
                                                 << QStringList{u"F08-04 1020 1"_s, u"F08-03 1021 0.5"_s};
    QTest::newRow("below zero") << QStringList{u"F08-03 1020 5"_s, u"F08-04 1020 -1"_s} << 409 << QStringList{};
    QTest::newRow("below zero of seeded stock")
      << QStringList{u"F08-03 1020 5"_s, u"C08-04 1020 -61"_s} << 409 << QStringList{};
    QTest::newRow("below zero after an earlier item")
      << QStringList{u"F08-04 1020 2"_s, u"F08-04 1020 -3"_s} << 409 << QStringList{};
    QTest::newRow("the lowest value") << QStringList{u"F08-04 1020 1"_s, u"C08-04 1020 "_s + kLowest} << 409
                                      << QStringList{};
    QTest::newRow("unknown location") << QStringList{u"F08-03 1020 5"_s, u"Z99-99 1020 1"_s} << 422 << QStringList{};
    QTest::newRow("unknown product") << QStringList{u"F08-03 1020 5"_s, u"F08-04 999999 1"_s} << 422 << QStringList{};
    QTest::newRow("nothing to book") << QStringList{} << 422 << QStringList{};
  }
  void stockLocationBooking()
  {
    QFETCH(QStringList, items);
    QFETCH(int, status);
    QFETCH(QStringList, rows);
    std::vector<TWebStockLocation> booking;
    for (const QString &item : items) {
      const QStringList f = item.split(u' ');
      booking.push_back({f[0], f[1].toInt(), C(f[2])});
    }

    auto expected = fShop->StockLocationRows();
    std::vector<TWebStockLocation> answer;
    QCOMPARE(StatusOf([&] { answer = fShop->Store.BookStockLocations(booking); }), status);
    for (const QString &row : rows) {
      const QStringList f = row.split(u' ');
      const std::pair<std::string, int> key{f[0].toStdString(), f[1].toInt()};
      if (C(f[2]).IsZero())
        expected.erase(key);
      else
        expected[key] = C(f[2]).Scaled();
    }
    // Every row of the table: the booked ones changed, all others as they were.
    QVERIFY(fShop->StockLocationRows() == expected);
    if (status == 200) {
      QCOMPARE(answer.size(), booking.size());
      QCOMPARE(D(answer.back().Quantity), rows.last().section(u' ', 2));
    }
  }

  void purchaseOrderDelivery_data()
  {
    QTest::addColumn<int>("no");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("first");  // set first on order 5002 line 3, empty for nothing
    QTest::addColumn<QString>("delivery");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("after");  // DELIVERY of order 5002 line 3 afterwards

    QTest::newRow("sets") << 5002 << 3 << QString() << u"2.5"_s << 200 << u"2.5"_s;
    QTest::newRow("replaces, never adds") << 5002 << 3 << u"1"_s << u"2.5"_s << 200 << u"2.5"_s;
    QTest::newRow("back to 0") << 5002 << 3 << u"3"_s << u"0"_s << 200 << u"0"_s;
    QTest::newRow("negative") << 5002 << 3 << u"1"_s << u"-0.0001"_s << 422 << u"1"_s;
    QTest::newRow("unknown line") << 5002 << 99 << u"1"_s << u"2"_s << 404 << u"1"_s;
    QTest::newRow("order without lines") << 5003 << 1 << QString() << u"2"_s << 404 << u"0"_s;
    QTest::newRow("unknown order") << 4242 << 3 << QString() << u"2"_s << 404 << u"0"_s;
  }
  void purchaseOrderDelivery()
  {
    QFETCH(int, no);
    QFETCH(int, count);
    QFETCH(QString, first);
    QFETCH(QString, delivery);
    QFETCH(int, status);
    QFETCH(QString, after);
    if (!first.isEmpty())
      fShop->Store.SetDelivery(5002, 3, C(first));
    const std::vector<TWebPurchaseOrderLine> before = fShop->Store.FindPurchaseOrder(5002, true)->Lines;

    std::optional<TWebPurchaseOrderLine> answer;
    QCOMPARE(StatusOf([&] { answer = fShop->Store.SetDelivery(no, count, C(delivery)); }), status);

    const std::vector<TWebPurchaseOrderLine> lines = fShop->Store.FindPurchaseOrder(5002, true)->Lines;
    QCOMPARE(lines.size(), before.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      QCOMPARE(D(lines[i].Delivered), D(before[i].Delivered));  // earlier deliveries are never touched
      QCOMPARE(D(lines[i].Delivery), lines[i].Count == 3 ? after : D(before[i].Delivery));
    }
    if (answer) {
      QCOMPARE(answer->Count, 3);
      QCOMPARE(answer->PLUCode, lines[2].PLUCode);
      QCOMPARE(D(answer->Delivery), after);
    }
  }

  void scannerList_data()
  {
    QTest::addColumn<int>("plu");
    QTest::addColumn<QStringList>("quantities");  // all but the last go through first
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("total");  // the list's entry afterwards, empty for none

    QTest::newRow("first") << 1003 << QStringList{u"2.5"_s} << 200 << u"2.5"_s;
    QTest::newRow("adds up") << 1003 << QStringList{u"2.5"_s, u"1.25"_s} << 200 << u"3.75"_s;
    QTest::newRow("takes away") << 1003 << QStringList{u"2.5"_s, u"-1"_s} << 200 << u"1.5"_s;
    QTest::newRow("below zero") << 1003 << QStringList{u"2"_s, u"-2.0001"_s} << 409 << u"2"_s;
    QTest::newRow("below zero from nothing") << 1003 << QStringList{u"-1"_s} << 409 << QString();
    QTest::newRow("the lowest value") << 1003 << QStringList{u"2"_s, kLowest} << 409 << u"2"_s;
    QTest::newRow("unknown product") << 999999 << QStringList{u"1"_s} << 404 << QString();
  }
  void scannerList()
  {
    QFETCH(int, plu);
    QFETCH(QStringList, quantities);
    QFETCH(int, status);
    QFETCH(QString, total);
    for (qsizetype i = 0; i + 1 < quantities.size(); ++i)
      fShop->Store.AddScannerItem("SCAN1", plu, C(quantities[i]));
    std::optional<TWebScanItem> answer;
    QCOMPARE(StatusOf([&] { answer = fShop->Store.AddScannerItem("SCAN1", plu, C(quantities.last())); }), status);
    if (answer)
      QCOMPARE(D(answer->Qty), total);

    const auto list = fShop->Store.ScannerList("SCAN1");
    QCOMPARE(list.empty() ? QString() : D(list.front().second.Qty), total);
    QVERIFY(list.size() <= 1);
    QVERIFY(fShop->Store.ScannerList("SCAN2").empty());  // every user has a list of their own
  }

  void newBarcode_data()
  {
    QTest::addColumn<QStringList>("barcodes");  // "PLU|BARCODE|QTY|PRICE"; all but the last go through first
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("stored");  // "PLU|BARCODE|QTY|PRICE" as stored afterwards, empty for none

    QTest::newRow("new, one unit") << QStringList{u"1010|2000000000015|0|0"_s} << 200 << u"1010|2000000000015|1|0"_s;
    QTest::newRow("a case of 6") << QStringList{u"1010|2000000000015|6|5.5"_s} << 200 << u"1010|2000000000015|6|5.5"_s;
    QTest::newRow("same product again keeps the first")
      << QStringList{u"1010|2000000000015|6|0"_s, u"1010|2000000000015|12|1"_s} << 200 << u"1010|2000000000015|6|0"_s;
    QTest::newRow("another product") << QStringList{u"1010|2000000000015|0|0"_s, u"1011|2000000000015|0|0"_s} << 409
                                     << u"1010|2000000000015|1|0"_s;
    QTest::newRow("a seeded barcode of another product")
      << QStringList{u"1010|0012345001079|0|0"_s} << 409 << u"1001|0012345001079|1|4.39"_s;
    QTest::newRow("unknown product") << QStringList{u"999999|2000000000015|0|0"_s} << 422 << QString();
    QTest::newRow("empty") << QStringList{u"1010||0|0"_s} << 422 << QString();
    QTest::newRow("a blank inside") << QStringList{u"1010|2000 000000015|0|0"_s} << 422 << QString();
    QTest::newRow("65 characters") << QStringList{u"1010|"_s + QString(65, u'7') + u"|0|0"_s} << 422 << QString();
    QTest::newRow("negative qty") << QStringList{u"1010|2000000000015|-1|0"_s} << 422 << QString();
    QTest::newRow("negative price") << QStringList{u"1010|2000000000015|0|-1"_s} << 422 << QString();
  }
  void newBarcode()
  {
    QFETCH(QStringList, barcodes);
    QFETCH(int, status);
    QFETCH(QString, stored);
    for (qsizetype i = 0; i + 1 < barcodes.size(); ++i)
      fShop->AddBarcode(barcodes[i]);
    const std::int64_t before = fShop->Count("SELECT COUNT(*) FROM barcode");
    std::optional<TWebBarcode> answer;
    QCOMPARE(StatusOf([&] { answer = fShop->AddBarcode(barcodes.last()); }), status);
    const bool added = status == 200 && barcodes.size() == 1;
    QCOMPARE(fShop->Count("SELECT COUNT(*) FROM barcode"), before + (added ? 1 : 0));

    const QString code = barcodes.last().section(u'|', 1, 1);
    const auto owner = fShop->Store.FindProduct(code.toStdString(), false, true, false);
    if (stored.isEmpty()) {
      QVERIFY(!owner);
      return;
    }
    QVERIFY(owner);
    auto asText = [](const TWebBarcode &b) {
      return QString::number(b.PLUCode) + u'|' + b.Barcode + u'|' + D(b.Qty) + u'|' + D(b.Price);
    };
    const auto it = std::find_if(owner->Barcode.begin(), owner->Barcode.end(),
                                 [&](const TWebBarcode &b) { return b.Barcode == code; });
    QVERIFY(it != owner->Barcode.end());
    QCOMPARE(asText(*it), stored);
    if (answer)
      QCOMPARE(asText(*answer), stored);
    if (added)  // a new barcode comes after the product's others
      QCOMPARE(owner->Barcode.back().Barcode, code);
  }
};

QTEST_GUILESS_MAIN(TMobileStoreTest)
#include "tst_mobilestore.moc"
