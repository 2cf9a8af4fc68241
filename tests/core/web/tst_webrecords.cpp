#include "web/webrecords.h"

#include <QTimeZone>
#include <QtTest>

#include <string>

namespace {

QByteArray Bytes(const std::string &text)
{
  return QByteArray::fromStdString(text);
}

TCurrency Money(const char *text)
{
  return TCurrency::FromJsonNumber(text);
}

// Reads `text` into a fresh record and writes it back: a full text (every
// key present, numbers in shortest form) must come back unchanged.
template <class R> QByteArray RoundTrip(const QByteArray &text)
{
  R record;
  TJsonSerializer::Read(text, record);
  return Bytes(TJsonSerializer::Write(record));
}

template <class R> QString ReadError(const QByteArray &text)
{
  R record;
  try {
    TJsonSerializer::Read(text, record);
  } catch (const EJsonError &e) {
    return QString::fromUtf8(e.what());
  }
  return QStringLiteral("<no error>");
}

TWebProduct SampleProduct()
{
  TWebProduct p;
  p.PLUCode = 123;
  p.StockCode = QStringLiteral("SC-1");
  p.Descr_1 = QStringLiteral("Garden hose");
  p.Descr_2 = QStringLiteral("25 m");
  p.CostPrice = Money("12.5");
  p.SellPrice = Money("19.99");
  p.WebPrice = Money("18");
  p.Stock.push_back({QStringLiteral("B1"), Money("12.25"), Money("7")});
  p.Stock.push_back({QStringLiteral("B2"), Money("12.3"), Money("-1.5")});
  p.Barcode.push_back({123, QStringLiteral("4006381333931"), Money("1"), Money("19.99")});
  p.ReorderCode.push_back({123, QStringLiteral("SUP-9"), Money("11")});
  return p;
}

const char *const kProductText =
  R"({"PLUCODE":123,"STOCKCODE":"SC-1","DESCR_1":"Garden hose","DESCR_2":"25 m","COSTPRICE":12.5,)"
  R"("SELLPRICE":19.99,"WEBPRICE":18,"Stock":[{"BRANCHCODE":"B1","COSTPRICE":12.25,"STOCKLEVEL":7},)"
  R"({"BRANCHCODE":"B2","COSTPRICE":12.3,"STOCKLEVEL":-1.5}],"Barcode":[{"PLUCODE":123,)"
  R"("BARCODE":"4006381333931","QTY":1,"PRICE":19.99}],"ReorderCode":[{"PLUCODE":123,)"
  R"("REORDERCODE":"SUP-9","COSTPRICE":11}]})";

}  // namespace

class TWebRecordsTest : public QObject
{
  Q_OBJECT

private slots:
  void writesEveryRecordInWireOrder_data()
  {
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("TWebProduct") << Bytes(TJsonSerializer::Write(SampleProduct())) << QByteArray(kProductText);
    QTest::newRow("TWebProduct empty")
      << Bytes(TJsonSerializer::Write(TWebProduct()))
      << QByteArray(R"({"PLUCODE":0,"STOCKCODE":"","DESCR_1":"","DESCR_2":"","COSTPRICE":0,"SELLPRICE":0,)"
                    R"("WEBPRICE":0,"Stock":[],"Barcode":[],"ReorderCode":[]})");
    QTest::newRow("TWebStock") << Bytes(
                                    TJsonSerializer::Write(TWebStock{QStringLiteral("B1"), Money("1.5"), Money("-2")}))
                               << QByteArray(R"({"BRANCHCODE":"B1","COSTPRICE":1.5,"STOCKLEVEL":-2})");
    TWebBarcode barcode;
    barcode.PLUCode = 42;
    barcode.Barcode = QStringLiteral("5012345678900");
    QTest::newRow("TWebBarcode") << Bytes(TJsonSerializer::Write(barcode))
                                 << QByteArray(R"({"PLUCODE":42,"BARCODE":"5012345678900","QTY":0,"PRICE":0})");
    QTest::newRow("TWebReorderCode") << Bytes(TJsonSerializer::Write(
                                          TWebReorderCode{7, QStringLiteral("R-7"), Money("0.0001")}))
                                     << QByteArray(R"({"PLUCODE":7,"REORDERCODE":"R-7","COSTPRICE":0.0001})");
    QTest::newRow("TWebStockLocation") << Bytes(TJsonSerializer::Write(
                                            TWebStockLocation{QStringLiteral("A01"), 42, Money("10")}))
                                       << QByteArray(R"({"Location":"A01","PLUCode":42,"Quantity":10})");
    QTest::newRow("TWebStockLocation list")
      << Bytes(TJsonSerializer::WriteList(std::vector<TWebStockLocation>{{QStringLiteral("A01"), 42, Money("10")}}))
      << QByteArray(R"([{"Location":"A01","PLUCode":42,"Quantity":10}])");
    QTest::newRow("empty list") << Bytes(TJsonSerializer::WriteList(std::vector<TWebStockLocation>()))
                                << QByteArray("[]");
    TWebPurchaseOrder order;
    order.PurchOrdNo = 1234;
    TWebPurchaseOrderLine line;
    line.Count = 3;
    line.PLUCode = 42;
    line.Delivery = Money("0.5");
    line.Delivered = Money("8");
    line.PackQty = Money("12");
    line.Qty = Money("10");
    line.Descr1 = QStringLiteral("Hose");
    line.Descr2 = QStringLiteral("Green");
    order.Lines.push_back(line);
    QTest::newRow("TWebPurchaseOrder")
      << Bytes(TJsonSerializer::Write(order))
      << QByteArray(R"({"PURCHORDNO":1234,"Line":[{"COUNT":3,"PLUCODE":42,"DELIVERY":0.5,"DELIVERED":8,)"
                    R"("PACKQTY":12,"QTY":10,"DESCR1":"Hose","DESCR2":"Green"}]})");
    QTest::newRow("TWebPODelivery") << Bytes(TJsonSerializer::Write(TWebPODelivery{Money("2.5")}))
                                    << QByteArray(R"({"Delivery":2.5})");
    TWebPickingList picking;
    picking.PickNo = 7;
    picking.Lines.push_back({42, Money("3"), Money("1.25")});
    QTest::newRow("TWebPickingList") << Bytes(TJsonSerializer::Write(picking))
                                     << QByteArray(R"({"PICKNO":7,"Line":[{"PLUCode":42,"Qty":3,"Picked":1.25}]})");
    QTest::newRow("TWebPickingListLineDelivery")
      << Bytes(TJsonSerializer::Write(TWebPickingListLineDelivery{Money("2"), QStringLiteral("A01")}))
      << QByteArray(R"({"Picked":2,"Location":"A01"})");
    QTest::newRow("TWebScanItem") << Bytes(TJsonSerializer::Write(TWebScanItem{Money("1")}))
                                  << QByteArray(R"({"Qty":1})");
    QTest::newRow("TWebLabelPrint") << Bytes(TJsonSerializer::Write(TWebLabelPrint{42, 3, Money("1.99")}))
                                    << QByteArray(R"({"PLUCode":42,"Quantity":3,"Price":1.99})");
    TSystemInfo info;
    info.Application = QStringLiteral("Tarnwick");
    info.Version = QStringLiteral("4.2");
    info.DateTime = QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30, 123), QTimeZone(3600));
    info.Name = QStringLiteral("shop-1");
    info.MaxRequestSize = 1048576;
    info.Authentication = QStringLiteral("Json Web Token");
    QTest::newRow("TSystemInfo")
      << Bytes(TJsonSerializer::Write(info))
      << QByteArray(R"({"Application":"Tarnwick","Version":"4.2","DateTime":"2024-03-01T10:20:30.123+01:00",)"
                    R"("Name":"shop-1","MaxRequestSize":1048576,"Authentication":"Json Web Token"})");
    QTest::newRow("TSystemInfo zero date")
      << Bytes(TJsonSerializer::Write(TSystemInfo()))
      << QByteArray(
           R"({"Application":"","Version":"","DateTime":null,"Name":"","MaxRequestSize":0,"Authentication":""})");
    TWebStock escaped;
    escaped.BranchCode = QStringLiteral(u"q\"b\\s/\n\t\u0001 \u00e9\u20ac\U0001F600");
    QTest::newRow("text escaping")
      << Bytes(TJsonSerializer::Write(escaped))
      << QByteArray("{\"BRANCHCODE\":\"q\\\"b\\\\s/\\n\\t\\u0001 \xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\","
                    "\"COSTPRICE\":0,\"STOCKLEVEL\":0}");
    QTest::newRow("extremes") << Bytes(TJsonSerializer::Write(TWebLabelPrint{
                                   std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(),
                                   TCurrency::FromScaled(std::numeric_limits<qint64>::min())}))
                              << QByteArray(
                                   R"({"PLUCode":-2147483648,"Quantity":2147483647,"Price":-922337203685477.5808})");
  }

  void writesEveryRecordInWireOrder()
  {
    QFETCH(QByteArray, written);
    QFETCH(QByteArray, expected);
    QCOMPARE(written, expected);
    // What is written is standard JSON that keeps its member order.
    QCOMPARE(Bytes(nlohmann::ordered_json::parse(written.toStdString()).dump()).size() > 0, true);
  }

  void readsEveryRecord_data()
  {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("readBack");

    const QByteArray systemInfo(
      R"({"Application":"Tarnwick","Version":"4.2","DateTime":"2024-03-01T10:20:30.123+01:00",)"
      R"("Name":"shop-1","MaxRequestSize":1048576,"Authentication":"Basic"})");
    const QByteArray order(R"({"PURCHORDNO":1234,"Line":[{"COUNT":3,"PLUCODE":42,"DELIVERY":0.5,"DELIVERED":8,)"
                           R"("PACKQTY":12,"QTY":10,"DESCR1":"Hose","DESCR2":"Green"},{"COUNT":4,"PLUCODE":43,)"
                           R"("DELIVERY":0,"DELIVERED":0,"PACKQTY":1,"QTY":2,"DESCR1":"","DESCR2":""}]})");
    const QByteArray picking(R"({"PICKNO":-5,"Line":[{"PLUCode":42,"Qty":3,"Picked":1.25}]})");
    QTest::newRow("TWebProduct") << QByteArray(kProductText) << RoundTrip<TWebProduct>(kProductText);
    QTest::newRow("TWebStock") << QByteArray(R"({"BRANCHCODE":"B1","COSTPRICE":1.5,"STOCKLEVEL":-2})")
                               << RoundTrip<TWebStock>(R"({"BRANCHCODE":"B1","COSTPRICE":1.5,"STOCKLEVEL":-2})");
    QTest::newRow("TWebBarcode") << QByteArray(R"({"PLUCODE":42,"BARCODE":"501","QTY":6,"PRICE":0.99})")
                                 << RoundTrip<TWebBarcode>(R"({"PLUCODE":42,"BARCODE":"501","QTY":6,"PRICE":0.99})");
    QTest::newRow("TWebReorderCode") << QByteArray(R"({"PLUCODE":7,"REORDERCODE":"R-7","COSTPRICE":0.0001})")
                                     << RoundTrip<TWebReorderCode>(
                                          R"({"PLUCODE":7,"REORDERCODE":"R-7","COSTPRICE":0.0001})");
    QTest::newRow("TWebStockLocation") << QByteArray(R"({"Location":"A01","PLUCode":42,"Quantity":10})")
                                       << RoundTrip<TWebStockLocation>(
                                            R"({"Location":"A01","PLUCode":42,"Quantity":10})");
    QTest::newRow("TWebPurchaseOrder") << order << RoundTrip<TWebPurchaseOrder>(order);
    QTest::newRow("TWebPODelivery") << QByteArray(R"({"Delivery":2.5})")
                                    << RoundTrip<TWebPODelivery>(R"({"Delivery":2.5})");
    QTest::newRow("TWebPickingList") << picking << RoundTrip<TWebPickingList>(picking);
    QTest::newRow("TWebPickingListLineDelivery")
      << QByteArray(R"({"Picked":2,"Location":"A01"})")
      << RoundTrip<TWebPickingListLineDelivery>(R"({"Picked":2,"Location":"A01"})");
    QTest::newRow("TWebScanItem") << QByteArray(R"({"Qty":-1})") << RoundTrip<TWebScanItem>(R"({"Qty":-1})");
    QTest::newRow("TWebLabelPrint") << QByteArray(R"({"PLUCode":42,"Quantity":3,"Price":1.99})")
                                    << RoundTrip<TWebLabelPrint>(R"({"PLUCode":42,"Quantity":3,"Price":1.99})");
    QTest::newRow("TSystemInfo") << systemInfo << RoundTrip<TSystemInfo>(systemInfo);
  }

  void readsEveryRecord()
  {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, readBack);
    QCOMPARE(readBack, text);
  }

  void readsFieldsIntoTheirProperties()
  {
    TWebProduct p;
    TJsonSerializer::Read(kProductText, p);
    QCOMPARE(p.PLUCode, 123);
    QCOMPARE(p.Descr_2, QStringLiteral("25 m"));
    QCOMPARE(p.SellPrice.Scaled(), qint64(199900));
    QCOMPARE(p.Stock.size(), std::size_t(2));
    QCOMPARE(p.Stock[1].StockLevel.Scaled(), qint64(-15000));
    QCOMPARE(p.Barcode.at(0).Barcode, QStringLiteral("4006381333931"));
    QCOMPARE(p.ReorderCode.at(0).CostPrice.Scaled(), qint64(110000));

    TSystemInfo info;
    TJsonSerializer::Read(R"({"DateTime":"2024-03-01T10:20:30.123+01:00","MaxRequestSize":5})", info);
    QCOMPARE(info.DateTime.toUTC(), QDateTime(QDate(2024, 3, 1), QTime(9, 20, 30, 123), Qt::UTC));
    QCOMPARE(info.MaxRequestSize, 5);
  }

  void currencyIsReadFromTheNumberText()
  {
    TWebStock s;
    // 17 significant digits: a double would give ...477.58 or so.
    TJsonSerializer::Read(R"({"COSTPRICE":92233720368547.7581,"STOCKLEVEL":1.0E+2})", s);
    QCOMPARE(s.CostPrice.Scaled(), qint64(922337203685477581));
    QCOMPARE(s.StockLevel.Scaled(), qint64(1000000));
    TJsonSerializer::Read(R"({"COSTPRICE":12.50,"STOCKLEVEL":0.33335})", s);
    QCOMPARE(s.CostPrice.Scaled(), qint64(125000));
    QCOMPARE(s.StockLevel.Scaled(), qint64(3334));  // ties to even
    QCOMPARE(Bytes(TJsonSerializer::Write(s)), QByteArray(R"({"BRANCHCODE":"","COSTPRICE":12.5,"STOCKLEVEL":0.3334})"));
  }

  void productWithoutStockHasNoBranchLevel()
  {
    TWebProduct p;
    TJsonSerializer::Read(R"({"PLUCODE": 123})", p);
    QCOMPARE(p.PLUCode, 123);
    QVERIFY(p.Stock.empty());
    QCOMPARE(p.BranchStockLevel(QStringLiteral("B1")), TCurrency());
    QCOMPARE(p.BranchCostPrice(QString()), TCurrency());
  }

  void branchLookupTakesTheFirstExactMatch()
  {
    TWebProduct p;
    TJsonSerializer::Read(R"({"Stock":[{"BRANCHCODE":"B1","COSTPRICE":1,"STOCKLEVEL":5},)"
                          R"({"BRANCHCODE":"B1","COSTPRICE":2,"STOCKLEVEL":6},)"
                          R"({"BRANCHCODE":"b2","COSTPRICE":3,"STOCKLEVEL":7}]})",
                          p);
    QCOMPARE(p.BranchCostPrice(QStringLiteral("B1")), Money("1"));
    QCOMPARE(p.BranchStockLevel(QStringLiteral("B1")), Money("5"));
    QCOMPARE(p.BranchStockLevel(QStringLiteral("b1")), TCurrency());
    QCOMPARE(p.BranchStockLevel(QStringLiteral("B2")), TCurrency());
    QCOMPARE(p.BranchStockLevel(QStringLiteral("b2")), Money("7"));
  }

  void keysAreCaseSensitiveAndUnknownMembersIgnored()
  {
    TWebProduct p;
    TJsonSerializer::Read(R"({"plucode":5,"Plucode":6,"EXTRA":{"PLUCODE":9,"deep":[[1,{"a":null}]]},"STOCKCODE":"S"})",
                          p);
    QCOMPARE(p.PLUCode, 0);
    QCOMPARE(p.StockCode, QStringLiteral("S"));

    TWebLabelPrint label;
    TJsonSerializer::Read(R"({"PLUCode":42,"PrintCount":9,"Price":2})", label);
    QCOMPARE(label.Quantity, 0);  // the column name is not a key
    QCOMPARE(label.PLUCode, 42);
  }

  void missingOrNullLeavesAndListsAppend()
  {
    TWebProduct p = SampleProduct();
    TJsonSerializer::Read(R"({"Stock":null,"STOCKCODE":null,"COSTPRICE":null,"DESCR_1":"New",)"
                          R"("Barcode":[{"BARCODE":"X"}]})",
                          p);
    QCOMPARE(p.Stock.size(), std::size_t(2));
    QCOMPARE(p.StockCode, QStringLiteral("SC-1"));
    QCOMPARE(p.CostPrice, Money("12.5"));
    QCOMPARE(p.Descr_1, QStringLiteral("New"));
    QCOMPARE(p.Barcode.size(), std::size_t(2));
    QCOMPARE(p.Barcode[0].Barcode, QStringLiteral("4006381333931"));
    QCOMPARE(p.Barcode[1].Barcode, QStringLiteral("X"));
    QCOMPARE(p.Barcode[1].PLUCode, 0);

    TWebProduct fresh;
    TJsonSerializer::Read(R"({"Stock":null})", fresh);
    QVERIFY(fresh.Stock.empty());

    TSystemInfo info;
    info.DateTime = QDateTime::currentDateTime();
    TJsonSerializer::Read(R"({"DateTime":null})", info);
    QVERIFY(info.DateTime.isValid());
    TJsonSerializer::Read(R"({"DateTime":""})", info);
    QVERIFY(!info.DateTime.isValid());
  }

  void badInputGivesADocumentedError_data()
  {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");  // exact, or a prefix ending in "*"

    QTest::newRow("empty body") << QByteArray() << QStringLiteral("Invalid body");
    QTest::newRow("array") << QByteArray("[]") << QStringLiteral("Expected object, found array");
    QTest::newRow("number") << QByteArray("42") << QStringLiteral("Expected object, found integer");
    QTest::newRow("string") << QByteArray("\"x\"") << QStringLiteral("Expected object, found string");
    QTest::newRow("null") << QByteArray("null") << QStringLiteral("Expected object, found null");
    QTest::newRow("blank") << QByteArray("  ") << QStringLiteral("[json.exception.parse_error.101]*");
    QTest::newRow("open brace") << QByteArray("{") << QStringLiteral("[json.exception.parse_error.101]*");
    QTest::newRow("truncated") << QByteArray("{\"PLUCODE\":12") << QStringLiteral("[json.exception.parse_error.101]*");
    QTest::newRow("truncated list") << QByteArray("{\"Stock\":[{\"BRANCHCODE\":\"B")
                                    << QStringLiteral("[json.exception.parse_error.101]*");
    QTest::newRow("trailing text") << QByteArray("{} x") << QStringLiteral("[json.exception.parse_error.101]*");
    QTest::newRow("single quotes") << QByteArray("{'PLUCODE':1}")
                                   << QStringLiteral("[json.exception.parse_error.101]*");
    QTest::newRow("bad utf-8") << QByteArray("{\"STOCKCODE\":\"\xff\"}")
                               << QStringLiteral("[json.exception.parse_error.101]*");
    QTest::newRow("malformed after wrong kind")
      << QByteArray("{\"PLUCODE\":1.5,") << QStringLiteral("[json.exception.parse_error.101]*");
    QTest::newRow("fraction for Integer")
      << QByteArray(R"({"PLUCODE":1.5})")
      << QStringLiteral("Cannot read \"PLUCODE\" into TWebProduct.PLUCode: expected Integer, found fraction 1.5");
    QTest::newRow("exponent for Integer")
      << QByteArray(R"({"PLUCODE":1e2})")
      << QStringLiteral("Cannot read \"PLUCODE\" into TWebProduct.PLUCode: expected Integer, found fraction 1e2");
    QTest::newRow("string for Integer")
      << QByteArray(R"({"PLUCODE":"12"})")
      << QStringLiteral("Cannot read \"PLUCODE\" into TWebProduct.PLUCode: expected Integer, found string");
    QTest::newRow("Integer above 32 bits")
      << QByteArray(R"({"PLUCODE":2147483648})")
      << QStringLiteral(
           "Cannot read \"PLUCODE\" into TWebProduct.PLUCode: number 2147483648 is out of range for Integer");
    QTest::newRow("Integer below 32 bits")
      << QByteArray(R"({"PLUCODE":-2147483649})")
      << QStringLiteral(
           "Cannot read \"PLUCODE\" into TWebProduct.PLUCode: number -2147483649 is out of range for Integer");
    QTest::newRow("Integer beyond 64 bits")
      << QByteArray(R"({"PLUCODE":123456789012345678901234})")
      << QStringLiteral("Cannot read \"PLUCODE\" into TWebProduct.PLUCode: number 123456789012345678901234 is out of "
                        "range for Integer");
    QTest::newRow("boolean for Integer")
      << QByteArray(R"({"PLUCODE":true})")
      << QStringLiteral("Cannot read \"PLUCODE\" into TWebProduct.PLUCode: expected Integer, found boolean");
    QTest::newRow("string for Currency")
      << QByteArray(R"({"COSTPRICE":"1.5"})")
      << QStringLiteral("Cannot read \"COSTPRICE\" into TWebProduct.CostPrice: expected Currency, found string");
    QTest::newRow("Currency too large")
      << QByteArray(R"({"COSTPRICE":1e300})")
      << QStringLiteral(
           "Cannot read \"COSTPRICE\" into TWebProduct.CostPrice: number 1e300 is out of range for Currency");
    QTest::newRow("Currency integer too large")
      << QByteArray(R"({"COSTPRICE":922337203685478})")
      << QStringLiteral(
           "Cannot read \"COSTPRICE\" into TWebProduct.CostPrice: number 922337203685478 is out of range for Currency");
    QTest::newRow("Currency beyond 64-bit integer")
      << QByteArray(R"({"COSTPRICE":18446744073709551615})")
      << QStringLiteral("Cannot read \"COSTPRICE\" into TWebProduct.CostPrice: number 18446744073709551615 is out of "
                        "range for Currency");
    QTest::newRow("number for Text")
      << QByteArray(R"({"STOCKCODE":5})")
      << QStringLiteral("Cannot read \"STOCKCODE\" into TWebProduct.StockCode: expected Text, found integer");
    QTest::newRow("object for Text")
      << QByteArray(R"({"STOCKCODE":{}})")
      << QStringLiteral("Cannot read \"STOCKCODE\" into TWebProduct.StockCode: expected Text, found object");
    QTest::newRow("object for list") << QByteArray(R"({"Stock":{}})")
                                     << QStringLiteral(
                                          "Cannot read \"Stock\" into TWebProduct.Stock: expected array, found object");
    QTest::newRow("scalar in list")
      << QByteArray(R"({"Stock":[{},1]})")
      << QStringLiteral("Cannot read \"Stock\" into TWebProduct.Stock: expected object in array, found integer");
    QTest::newRow("null in list")
      << QByteArray(R"({"Stock":[null]})")
      << QStringLiteral("Cannot read \"Stock\" into TWebProduct.Stock: expected object in array, found null");
    QTest::newRow("wrong kind in a list item")
      << QByteArray(R"({"Stock":[{"STOCKLEVEL":[]}]})")
      << QStringLiteral("Cannot read \"STOCKLEVEL\" into TWebStock.StockLevel: expected Currency, found array");
    // Nesting deeper than any stack could recurse: the reading stops at the
    // first level past the bound (the first failure is the one reported).
    QTest::newRow("deep nesting unclosed") << QByteArray("{\"x\":") + QByteArray(200000, '[')
                                           << QStringLiteral("The reply is nested more than 64 levels deep");
    QTest::newRow("deep nesting as the body")
      << QByteArray(200000, '[') + QByteArray(200000, ']') << QStringLiteral("Expected object, found array");
    QTest::newRow("deep nesting after a wrong value")
      << QByteArray("{\"STOCKCODE\":1,\"x\":") + QByteArray(200000, '[')
      << QStringLiteral("Cannot read \"STOCKCODE\" into TWebProduct.StockCode: expected Text, found integer");
  }

  void badInputGivesADocumentedError()
  {
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    const QString error = ReadError<TWebProduct>(text);
    if (message.endsWith(u'*'))
      QVERIFY2(error.startsWith(message.chopped(1)), qPrintable(error));
    else
      QCOMPARE(error, message);
  }

  // An ignored member is skipped up to the nesting bound (the record itself
  // is the first of the 64 levels), and refused a level deeper, read from
  // text or from a parsed tree alike.
  void nestingIsBoundedInIgnoredMembers_data()
  {
    QTest::addColumn<int>("levels");
    QTest::addColumn<bool>("read");
    QTest::newRow("at the bound") << 63 << true;
    QTest::newRow("one level deeper") << 64 << false;
    QTest::newRow("far deeper") << 2000 << false;
  }
  void nestingIsBoundedInIgnoredMembers()
  {
    QFETCH(int, levels);
    QFETCH(bool, read);
    const QByteArray text =
      QByteArray("{\"x\":") + QByteArray(levels, '[') + QByteArray(levels, ']') + QByteArray(",\"PLUCODE\":7}");
    const QString tooDeep = QStringLiteral("The reply is nested more than 64 levels deep");
    TWebProduct p;
    QCOMPARE(ReadError<TWebProduct>(text), read ? QStringLiteral("<no error>") : tooDeep);
    if (read) {
      TJsonSerializer::Read(text, p);
      QCOMPARE(p.PLUCode, 7);
    }
    TWebProduct q;
    try {
      TJsonSerializer::FromJson(nlohmann::ordered_json::parse(text.toStdString()), q);
      QVERIFY(read);
      QCOMPARE(q.PLUCode, 7);
    } catch (const EJsonError &e) {
      QVERIFY(!read);
      QCOMPARE(QString::fromUtf8(e.what()), tooDeep);
    }
  }

  void readsTheRecordInsideAMember()
  {
    TWebPickingList list;
    QVERIFY(
      TJsonSerializer::ReadMember(R"({"Result":{"Code":0},"Response": {"PICKNO": 7, "Line": []}})", "Response", list));
    QCOMPARE(list.PickNo, 7);
    QVERIFY(list.Lines.empty());

    TWebPickingList exact;
    QVERIFY(TJsonSerializer::ReadMember(
      R"({"Response":{"PICKNO":1,"Line":[{"PLUCode":2,"Qty":92233720368547.7581,"Picked":0.5}]},"After":[1]})",
      "Response", exact));
    QCOMPARE(exact.Lines.size(), std::size_t(1));
    QCOMPARE(exact.Lines[0].Qty.Scaled(), qint64(922337203685477581));

    TWebPickingList none;
    QVERIFY(!TJsonSerializer::ReadMember("{}", "Response", none));
    QVERIFY(!TJsonSerializer::ReadMember(R"({"response":{"PICKNO":1}})", "Response", none));
    QVERIFY(!TJsonSerializer::ReadMember("", "Response", none));
    QVERIFY(!TJsonSerializer::ReadMember("not json", "Response", none));
    QVERIFY(!TJsonSerializer::ReadMember(R"([{"Response":{}}])", "Response", none));
    QVERIFY(!TJsonSerializer::ReadMember("{\"Response\":{\"PICKNO\":1}", "Response", none));

    try {
      TJsonSerializer::ReadMember(R"({"Response":[]})", "Response", none);
      QFAIL("no error raised");
    } catch (const EJsonError &e) {
      QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Expected object, found array"));
    }
    QVERIFY_THROWS_EXCEPTION(EJsonError,
                             TJsonSerializer::ReadMember(R"({"Response":{"PICKNO":"7"}})", "Response", none));
  }

  void treeFormsMatchTheTextForms()
  {
    const TWebProduct product = SampleProduct();
    QCOMPARE(Bytes(TJsonSerializer::ToJson(product).dump()), QByteArray(kProductText));
    QCOMPARE(
      Bytes(
        TJsonSerializer::ListToJson(std::vector<TWebStockLocation>{{QStringLiteral("A01"), 42, Money("10")}}).dump()),
      QByteArray(R"([{"Location":"A01","PLUCode":42,"Quantity":10}])"));

    TWebProduct read;
    TJsonSerializer::FromJson(nlohmann::ordered_json::parse(kProductText), read);
    QCOMPARE(Bytes(TJsonSerializer::Write(read)), QByteArray(kProductText));

    TWebProduct wrong;
    try {
      TJsonSerializer::FromJson(nlohmann::ordered_json::parse(R"({"PLUCODE":2.5})"), wrong);
      QFAIL("no error raised");
    } catch (const EJsonError &e) {
      QCOMPARE(
        QString::fromUtf8(e.what()),
        QStringLiteral("Cannot read \"PLUCODE\" into TWebProduct.PLUCode: expected Integer, found fraction 2.5"));
    }
    QVERIFY_THROWS_EXCEPTION(EJsonError, TJsonSerializer::FromJson(nlohmann::ordered_json::array(), wrong));
  }

  void recordsCopyWithTheirLists()
  {
    TWebProduct a = SampleProduct();
    TWebProduct b = a;
    b.Stock[0].BranchCode = QStringLiteral("Z");
    QCOMPARE(a.Stock[0].BranchCode, QStringLiteral("B1"));
  }
};

QTEST_GUILESS_MAIN(TWebRecordsTest)
#include "tst_webrecords.moc"
