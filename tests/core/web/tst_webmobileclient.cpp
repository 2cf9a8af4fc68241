/*
 * Checks TWebMobileClient against a recording HTTP server, in both directions: the exact bytes a
 * request carries, and what the caller gets for a given reply. Most tests are table-driven: a data
 * slot fills the rows, and its partner sets the server's reply, makes a client and performs the
 * call through Run, which turns a result or an exception into a kind and a text to compare. Invoke
 * supplies fixed arguments for each operation and Goldens holds the request these arguments must
 * give, so a change to one needs the same change in the other. A reply has to be set on the server
 * before the client is called.
 */
#include "recordingserver.h"

#include "web/ejsonerror.h"
#include "web/httpexception.h"
#include "web/httpnotfoundexception.h"
#include "web/webclienterror.h"
#include "web/webmobileclient.h"
#include "web/webrecords.h"

#include <QtTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using TReply = TRecordingServer::TReply;
using TRequest = TRecordingServer::TRequest;

// Lets a TReply be a test data column, as reportsBadRepliesToAFetch needs for QFETCH. The macro
// specialises a Qt template and so has to stand outside the unnamed namespace below.
Q_DECLARE_METATYPE(TRecordingServer::TReply)

namespace {

// Success and failure share one shape, so that a data row can state either with two strings.
struct TOutcome
{
  QString Kind;  // "ok", "notfound", "http", "engine", "json", "error"
  QString Text;  // the result summary on "ok", else the message
};

// The first handler that fits wins, so the order counts: the 404 handler stands before the general
// HTTP one, and std::exception comes last because it would catch all the others too. A new
// exception kind belongs above that last handler, or it is reported as "error".
TOutcome Run(const std::function<QString()> &call)
{
  const auto text = [](const std::exception &e) { return QString::fromUtf8(e.what()); };
  try {
    return {u"ok"_s, call()};
  } catch (const EHTTPNotFoundException &e) {
    return {u"notfound"_s, text(e)};
  } catch (const EHTTPException &e) {
    return {u"http"_s, text(e)};
  } catch (const EWebClientError &e) {
    return {u"engine"_s, text(e)};
  } catch (const EJsonError &e) {
    return {u"json"_s, text(e)};
  } catch (const std::exception &e) {
    return {u"error"_s, text(e)};
  }
}

// Gives the raw integer behind the amount, which has four decimals: 2.5 reads as 25000 and 1.99 as
// 19900. Comparing integers keeps formatting and rounding out of the expected texts.
QString Scaled(TCurrency value)
{
  return QString::number(value.Scaled());
}

// A short, locale-free picture of each fetched record; "null" for nothing.
QString Summary(const std::unique_ptr<TWebProduct> &p)
{
  if (!p)
    return u"null"_s;
  // The blank after the code is written even when the description is empty, which is why some
  // expected texts are "5 " or "1 " with a blank at the end.
  QString out = QString::number(p->PLUCode) + u' ' + p->Descr_1;
  for (const TWebStock &s : p->Stock)
    out += u' ' + s.BranchCode + u'=' + Scaled(s.StockLevel);
  return out;
}
QString Summary(const std::unique_ptr<TWebPurchaseOrder> &o)
{
  if (!o)
    return u"null"_s;
  QString out = QString::number(o->PurchOrdNo);
  for (const TWebPurchaseOrderLine &l : o->Lines)
    out += u' ' + QString::number(l.Count) + u':' + QString::number(l.PLUCode) + u'x' + Scaled(l.Qty);
  return out;
}
QString Summary(const std::unique_ptr<TWebPickingList> &l)
{
  if (!l)
    return u"null"_s;
  // Each line reads code x quantity / picked: 1 of 3 pieces of product 42 gives "42x30000/10000".
  QString out = QString::number(l->PickNo);
  for (const TWebPickingListLine &line : l->Lines)
    out += u' ' + QString::number(line.PLUCode) + u'x' + Scaled(line.Qty) + u'/' + Scaled(line.Picked);
  return out;
}
QString Summary(const std::unique_ptr<TWebLabelPrint> &l)
{
  if (!l)
    return u"null"_s;
  return QString::number(l->PLUCode) + u' ' + QString::number(l->Quantity) + u' ' + Scaled(l->Price);
}

// Runs one of the eleven operations with fixed arguments.
QString Invoke(IWebMobileClient &client, const QString &op)
{
  // Fetches return their summary at once; the operations that only record something fall through
  // to the common "done" at the end.
  if (op == u"GetProduct"_s)
    return Summary(client.GetProduct(u"ABC"_s));
  if (op == u"PutScannerLink"_s) {
    TWebScanItem item;
    // 25000 is 2.5 in scaled form, the number expected in the request body.
    item.Qty = TCurrency::FromScaled(25000);
    client.PutScannerLink(u"U1"_s, u"42"_s, item);
  } else if (op == u"DeliverPurchaseOrderLine"_s) {
    TWebPurchaseOrderLine line;
    // The count ends up in the path, "/purchaseorder/1234/3". The product code 99 appears nowhere
    // in the expected request, so the row also shows that the line is addressed by its count
    // alone.
    line.Count = 3;
    line.PLUCode = 99;
    client.DeliverPurchaseOrderLine(1234, line, TCurrency::FromScaled(25000));
  } else if (op == u"PostBarcode"_s) {
    client.PostBarcode(u"4006381333931"_s, 42);
  } else if (op == u"GetPurchaseOrder"_s) {
    return Summary(client.GetPurchaseOrder(1234));
  } else if (op == u"GetPickingList"_s) {
    // A negative number checks that the sign reaches the path, as "/picking/-5".
    return Summary(client.GetPickingList(-5));
  } else if (op == u"DeliverPickingListLine"_s) {
    client.DeliverPickingListLine(7, 42, TCurrency::FromScaled(15000), u"A01"_s);
  } else if (op == u"PutStockLocation"_s) {
    client.PutStockLocation(42, TCurrency::FromInt(10), u"A01"_s);
  } else if (op == u"PostLabelPrint"_s) {
    client.PostLabelPrint(u"U1"_s, 42, 3, TCurrency::FromScaled(19900));
  } else if (op == u"DeleteLabelPrints"_s) {
    client.DeleteLabelPrints(u"U1"_s);
  } else if (op == u"GetLabelPrint"_s) {
    return Summary(client.GetLabelPrint(u"U1"_s, 42));
  } else {
    // Ends the whole run, so a mistyped operation name cannot pass as "done".
    qFatal("unknown operation");
  }
  return u"done"_s;
}

// The exact request of each operation and the 200 reply it is given.
struct TGolden
{
  // Serves as the key that Invoke branches on and as the row name; a plain C string because addRow
  // formats it with %s.
  const char *Op;
  QByteArray Method;
  QByteArray Target;
  QByteArray Accept;
  QByteArray ContentType;  // null: not sent
  QByteArray Body;
  QByteArray OkReply;
  QString OkSummary;
  // Decides what a 404 means in operations_data: a null result for a fetch, an exception for the
  // rest.
  bool Fetch;
};

// The list is built on the first call and returned by reference. operations() relies on that when
// it takes begin() and end() from separate calls, which must belong to the same list.
const QList<TGolden> &Goldens()
{
  // The two Accept values in use: fetches ask for JSON, while the recording operations take any
  // type.
  static const QByteArray json("application/json");
  static const QByteArray any("*/*");
  // Texts must match byte for byte, including the order of JSON members and query parameters.
  // GetPickingList stands out among the fetches: it sends a Content-Type although it has no body,
  // and its reply is wrapped in "Response".
  static const QList<TGolden> goldens{
    {"GetProduct",
     "GET",
     "/product?code=ABC&embed=stock,barcode,reordercode",
     json,
     {},
     {},
     R"({"PLUCODE":123,"DESCR_1":"Tea","Stock":[{"BRANCHCODE":"B1","COSTPRICE":1.5,"STOCKLEVEL":7}],"Barcode":[],"ReorderCode":[]})",
     u"123 Tea B1=70000"_s,
     true},
    {"PutScannerLink", "PUT", "/scannerlink/U1/42", any, json, R"({"Qty":2.5})", "{}", u"done"_s, false},
    {"DeliverPurchaseOrderLine", "PUT", "/purchaseorder/1234/3", any, json, R"({"Delivery":2.5})", "{}", u"done"_s,
     false},
    {"PostBarcode", "POST", "/barcode", any, json, R"({"PLUCODE":42,"BARCODE":"4006381333931","QTY":0,"PRICE":0})",
     "{}", u"done"_s, false},
    {"GetPurchaseOrder",
     "GET",
     "/purchaseorder/1234?embed=line",
     json,
     {},
     {},
     R"({"PURCHORDNO":1234,"Line":[{"COUNT":1,"PLUCODE":42,"QTY":6},{"COUNT":2,"PLUCODE":43,"QTY":1}]})",
     u"1234 1:42x60000 2:43x10000"_s,
     true},
    {"GetPickingList",
     "GET",
     "/picking/-5?embed=line",
     json,
     json,
     {},
     R"({"Response":{"PICKNO":-5,"Line":[{"PLUCode":42,"Qty":3,"Picked":1}]}})",
     u"-5 42x30000/10000"_s,
     true},
    {"DeliverPickingListLine", "PUT", "/picking/7/42", any, json, R"({"Picked":1.5,"Location":"A01"})",
     R"({"Result":{"Code":0,"Message":""}})", u"done"_s, false},
    {"PutStockLocation", "PUT", "/stocklocation", any, json, R"([{"Location":"A01","PLUCode":42,"Quantity":10}])", "{}",
     u"done"_s, false},
    {"PostLabelPrint", "POST", "/api/labelprinting/U1/42", any, json, R"({"PLUCode":42,"Quantity":3,"Price":1.99})",
     "{}", u"done"_s, false},
    {"DeleteLabelPrints", "DELETE", "/api/labelprinting/U1", any, {}, {}, "{}", u"done"_s, false},
    {"GetLabelPrint",
     "GET",
     "/api/labelprinting/U1/42",
     json,
     {},
     {},
     R"({"PLUCode":42,"Quantity":3,"Price":1.99})",
     u"42 3 19900"_s,
     true},
  };
  return goldens;
}

// "[item,item,...]": `count` items, the i-th made by `item(i)`.
QByteArray List(int count, const std::function<QByteArray(int)> &item)
{
  QByteArray out = "[";
  for (int i = 0; i < count; ++i) {
    // The comma goes before each item but the first, so a count of 0 gives "[]" and no list ends
    // in a comma.
    if (i > 0)
      out += ',';
    out += item(i);
  }
  return out + ']';
}

// The smallest list item, whatever the index: 100001 of them take only about 300 KB, far less than
// the 10 MB reply that is read without complaint elsewhere.
QByteArray Empty(int)
{
  return "{}";
}

// Uses one fixed user name and password, which worksBehindATokenServer repeats in its expected
// login header. Without the last argument the timeouts keep their default values.
std::shared_ptr<IWebMobileClient> MakeClient(const TRecordingServer &server, const TWebClientTimeouts &timeouts = {})
{
  return std::make_shared<TWebMobileClient>(server.BaseURL(), u"scanner"_s, u"pw"_s, timeouts);
}

}  // namespace

// QtTest runs each private slot as a test; a slot ending in _data runs first and its namesake then
// runs once per row. Each run makes its own server and client, so rows cannot influence one
// another and may be run singly.
class TWebMobileClientTest : public QObject
{
  Q_OBJECT

private slots:
  // Every operation, every kind of reply: the exact request sent and what
  // the caller gets.
  void operations_data()
  {
    QTest::addColumn<QString>("op");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    // Four rows per operation, 44 in all, named like "GetProduct 404".
    for (const TGolden &g : Goldens()) {
      const QString op = QString::fromLatin1(g.Op);
      QTest::addRow("%s 200", g.Op) << op << 200 << u"ok"_s << g.OkSummary;
      // For a fetch, 404 is an answer: there is no such record. For a recording operation it means
      // that nothing was recorded, so the caller must get an exception.
      if (g.Fetch)
        QTest::addRow("%s 404", g.Op) << op << 404 << u"ok"_s << u"null"_s;
      else
        QTest::addRow("%s 404", g.Op) << op << 404 << u"notfound"_s << u"HTTP Error 404 Not Found"_s;
      QTest::addRow("%s 500", g.Op) << op << 500 << u"http"_s << u"HTTP Error 500 Internal Server Error"_s;
      // 204 is a success in HTTP terms, yet it is expected as an error here: these operations
      // count on a 200.
      QTest::addRow("%s 204", g.Op) << op << 204 << u"http"_s << u"HTTP Error 204 No Content"_s;
    }
  }
  void operations()
  {
    QFETCH(QString, op);
    QFETCH(int, status);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    const auto golden =
      std::find_if(Goldens().begin(), Goldens().end(), [&](const TGolden &g) { return op == QLatin1String(g.Op); });
    // Must come before the iterator is used; a failed QVERIFY leaves the function.
    QVERIFY(golden != Goldens().end());

    TRecordingServer server;
    // The golden body goes out only with 200; for the other codes the status alone has to decide
    // the outcome.
    server.SetDefaultReply(status == 200 ? TRecordingServer::Json(golden->OkReply) : TRecordingServer::Status(status));
    const auto client = MakeClient(server);
    const TOutcome out = Run([&] { return Invoke(*client, op); });
    QCOMPARE(out.Kind, kind);
    QCOMPARE(out.Text, text);

    // Exactly one request, also after an error status: no silent retry, which could record a
    // delivery or a label twice.
    QCOMPARE(server.RequestCount(), 1);
    const TRequest r = server.LastRequest();
    QCOMPARE(r.Method, golden->Method);
    QCOMPARE(r.Target, golden->Target);
    QCOMPARE(r.Header("Accept"), golden->Accept);
    QCOMPARE(r.Header("Content-Type"), golden->ContentType);
    QCOMPARE(r.Body, golden->Body);
    // The client holds credentials but must not send them to a server that has not asked for them
    // with a 401.
    QVERIFY(!r.HasHeader("Authorization"));
    QVERIFY(!r.HasHeader("ObjectClass"));
  }

  void encodesTheProductCode_data()
  {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("plain") << u"ABC"_s << QByteArray("/product?code=ABC&embed=stock,barcode,reordercode");
    // An empty code drops the whole parameter instead of sending "code=" without a value.
    QTest::newRow("empty") << QString() << QByteArray("/product?embed=stock,barcode,reordercode");
    // Unescaped, the ampersand would end the value after "A B" and start a second parameter C=D.
    QTest::newRow("blank and ampersand") << u"A B&C=D"_s
                                         << QByteArray("/product?code=A%20B%26C%3DD&embed=stock,barcode,reordercode");
    // U+00C4 is the two bytes C3 84 in UTF-8, and each is escaped on its own.
    QTest::newRow("utf-8") << u"\u00c4"_s << QByteArray("/product?code=%C3%84&embed=stock,barcode,reordercode");
  }
  void encodesTheProductCode()
  {
    QFETCH(QString, code);
    QFETCH(QByteArray, target);
    TRecordingServer server;
    const auto client = MakeClient(server);
    // No reply is set, so the server's own default answers and the fetch yields null; only the
    // recorded target matters here.
    QVERIFY(!client->GetProduct(code));
    QCOMPARE(server.LastRequest().Target, target);
  }

  // Codes that go into the path stay one segment, whatever they hold.
  void keepsPathTextsInTheirSegment_data()
  {
    QTest::addColumn<QString>("userCode");
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("plain") << u"U1"_s << QByteArray("/scannerlink/U1/42");
    QTest::newRow("slash") << u"a/b"_s << QByteArray("/scannerlink/a%2Fb/42");
    // A segment that is just "." or ".." has a special meaning in URLs and would be resolved away,
    // so its dots are escaped although dots are otherwise allowed. In "climb" below, the escaped
    // slashes already make the dots part of a longer segment, and they stay as they are.
    QTest::newRow("dot dot") << u".."_s << QByteArray("/scannerlink/%2E%2E/42");
    QTest::newRow("dot") << u"."_s << QByteArray("/scannerlink/%2E/42");
    QTest::newRow("climb") << u"../../admin"_s << QByteArray("/scannerlink/..%2F..%2Fadmin/42");
    QTest::newRow("percent") << u"50%"_s << QByteArray("/scannerlink/50%25/42");
    // The percent sign itself is escaped, so the server decodes the three characters %41 and not
    // the letter A.
    QTest::newRow("escape") << u"%41"_s << QByteArray("/scannerlink/%2541/42");
    QTest::newRow("query") << u"u?x=1#f"_s << QByteArray("/scannerlink/u%3Fx=1%23f/42");
    QTest::newRow("blank") << u"U 1"_s << QByteArray("/scannerlink/U%201/42");
  }
  void keepsPathTextsInTheirSegment()
  {
    QFETCH(QString, userCode);
    QFETCH(QByteArray, path);
    TRecordingServer server;
    // Recording operations throw on other replies, and the calls here are not wrapped in Run.
    server.SetDefaultReply(TRecordingServer::Status(200));
    const auto client = MakeClient(server);
    client->PutScannerLink(userCode, u"42"_s, TWebScanItem{});
    QCOMPARE(server.LastRequest().Target, path);
    client->DeleteLabelPrints(userCode);
    // Derives the second path from the first: for "/scannerlink/a%2Fb/42", dropping the
    // 13-character prefix and then the final "/42" leaves "a%2Fb". This works only while the
    // second code has two characters.
    QCOMPARE(server.LastRequest().Target, "/api/labelprinting/" + path.mid(int(strlen("/scannerlink/"))).chopped(3));
  }

  void readsThePickingListWrapper_data()
  {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty list") << QByteArray(R"({"Response": {"PICKNO": 7, "Line": []}})") << u"ok"_s << u"7"_s;
    // A reply without a readable top-level "Response" counts as no list, not as an error; this
    // holds for the rows up to "array". The name is matched with its case.
    QTest::newRow("no Response") << QByteArray("{}") << u"ok"_s << u"null"_s;
    QTest::newRow("lower case") << QByteArray(R"({"response":{"PICKNO":7}})") << u"ok"_s << u"null"_s;
    QTest::newRow("empty body") << QByteArray() << u"ok"_s << u"null"_s;
    QTest::newRow("not json") << QByteArray("<html>") << u"ok"_s << u"null"_s;
    QTest::newRow("truncated") << QByteArray(R"({"Response":{"PICKNO":7,"Line":[)") << u"ok"_s << u"null"_s;
    QTest::newRow("array") << QByteArray(R"([{"Response":{}}])") << u"ok"_s << u"null"_s;
    // Only the member of the outermost object counts: the number 1 inside "a" is skipped and 3 is
    // read.
    QTest::newRow("nested Response ignored")
      << QByteArray(R"({"a":[{"Response":{"PICKNO":1}}],"Response":{"PICKNO":3}})") << u"ok"_s << u"3"_s;
    // Once "Response" is found, its content must fit, and a misfit is a JSON error. The null text
    // in these rows leaves the message unchecked.
    QTest::newRow("Response null") << QByteArray(R"({"Response":null})") << u"json"_s << QString();
    QTest::newRow("Response not an object") << QByteArray(R"({"Response":5})") << u"json"_s << QString();
    QTest::newRow("wrong kind") << QByteArray(R"({"Response":{"PICKNO":"7"}})") << u"json"_s << QString();
    QTest::newRow("fraction for integer") << QByteArray(R"({"Response":{"PICKNO":7.5}})") << u"json"_s << QString();
  }
  void readsThePickingListWrapper()
  {
    QFETCH(QByteArray, body);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    TRecordingServer server;
    server.SetDefaultReply(TRecordingServer::Json(body));
    const auto client = MakeClient(server);
    const TOutcome out = Run([&] { return Summary(client->GetPickingList(7)); });
    QCOMPARE(out.Kind, kind);
    if (!text.isNull())
      QCOMPARE(out.Text, text);
  }

  void checksThePickingReport_data()
  {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    // An outcome that cannot be read is a reading failure (the pick may have
    // been recorded); a refusal is an error in the server's words.
    QTest::newRow("code 0") << QByteArray(R"({"Result":{"Code":0,"Message":""}})") << u"ok"_s << u"done"_s;
    QTest::newRow("code 0, no message") << QByteArray(R"({"Result":{"Code":0}})") << u"ok"_s << u"done"_s;
    // A refusal arrives with HTTP status 200, so only the code inside the body reveals it. It is
    // none of the special exception types and therefore has the kind "error".
    QTest::newRow("code 3") << QByteArray(R"({"Result":{"Code":3,"Message":"Location A01 is closed"}})") << u"error"_s
                            << u"Location A01 is closed"_s;
    QTest::newRow("utf-8 message") << QByteArray("{\"Result\":{\"Code\":-1,\"Message\":\"Menge \xc3\xbc\"}}")
                                   << u"error"_s << u"Menge \u00fc"_s;
    // Unlike the picking list, a missing wrapper is an error here, and unreadable bodies give the
    // same message as an empty object.
    QTest::newRow("empty body") << QByteArray() << u"json"_s << u"Value 'Result' not found"_s;
    QTest::newRow("empty object") << QByteArray("{}") << u"json"_s << u"Value 'Result' not found"_s;
    QTest::newRow("not json") << QByteArray("OK") << u"json"_s << u"Value 'Result' not found"_s;
    QTest::newRow("truncated") << QByteArray(R"({"Result":{"Code":0)") << u"json"_s << u"Value 'Result' not found"_s;
    QTest::newRow("no code") << QByteArray(R"({"Result":{"Message":"x"}})") << u"json"_s << u"Value 'Code' not found"_s;
    // "Result" is present but holds no members, so the message names the missing "Code".
    QTest::newRow("Result not an object") << QByteArray(R"({"Result":0})") << u"json"_s << u"Value 'Code' not found"_s;
    QTest::newRow("code as text") << QByteArray(R"({"Result":{"Code":"3","Message":"x"}})") << u"json"_s
                                  << u"Cannot convert JSON string value 'Code' to integer"_s;
    QTest::newRow("code as fraction") << QByteArray(R"({"Result":{"Code":1.5,"Message":"x"}})") << u"json"_s
                                      << u"Cannot convert JSON fractional number value 'Code' to integer"_s;
    QTest::newRow("code 2, no message") << QByteArray(R"({"Result":{"Code":2}})") << u"error"_s
                                        << u"The server refused the pick (code 2)"_s;
    // The server's words are shown as every server text is: one line, no
    // control or bidi characters (TServerMessage).
    QTest::newRow("hostile message") << QByteArray(R"({"Result":{"Code":4,"Message":"Line\nbreak \u202eevil\u0007"}})")
                                     << u"error"_s << u"Line break evil"_s;
    // A blank and a zero-width space leave nothing to show, so the text falls back to the one that
    // names the code.
    QTest::newRow("blank message") << QByteArray(R"({"Result":{"Code":5,"Message":" \u200b "}})") << u"error"_s
                                   << u"The server refused the pick (code 5)"_s;
  }
  void checksThePickingReport()
  {
    QFETCH(QByteArray, body);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    TRecordingServer server;
    server.SetDefaultReply(TRecordingServer::Json(body));
    const auto client = MakeClient(server);
    const TOutcome out = Run([&] { return Invoke(*client, u"DeliverPickingListLine"_s); });
    QCOMPARE(out.Kind, kind);
    QCOMPARE(out.Text, text);
  }

  void reportsBadRepliesToAFetch_data()
  {
    QTest::addColumn<TReply>("reply");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");  // null: any message
    QTest::newRow("empty body") << TRecordingServer::Json("") << u"json"_s << u"Invalid body"_s;
    QTest::newRow("array") << TRecordingServer::Json("[1]") << u"json"_s << QString();
    QTest::newRow("malformed") << TRecordingServer::Json("{PLUCODE:1}") << u"json"_s << QString();
    QTest::newRow("truncated") << TRecordingServer::Json(R"({"PLUCODE":1,"Stock":[)") << u"json"_s << QString();
    QTest::newRow("text for integer") << TRecordingServer::Json(R"({"PLUCODE":"1"})") << u"json"_s << QString();
    QTest::newRow("fraction for integer") << TRecordingServer::Json(R"({"PLUCODE":1.5})") << u"json"_s << QString();
    QTest::newRow("object for list") << TRecordingServer::Json(R"({"Stock":{}})") << u"json"_s << QString();
    // Unknown members are skipped and names are matched with their case, so "plucode" does not
    // overwrite the 5.
    QTest::newRow("unknown members") << TRecordingServer::Json(R"({"PLUCODE":5,"plucode":6,"X":[1]})") << u"ok"_s
                                     << u"5 "_s;
    // 10 MiB must arrive whole, so any cap on the reply size has to lie above this.
    const QByteArray descr(10 * 1024 * 1024, 'd');
    QTest::newRow("10 MB") << TRecordingServer::Json(R"({"PLUCODE":9,"DESCR_1":")" + descr + R"("})") << u"ok"_s
                           << u"9 "_s + QString::fromLatin1(descr);
    // The connection drops while the body is under way. That has to surface as a transport
    // failure, not as a JSON error about the part that did arrive.
    TReply cut = TRecordingServer::Json(R"({"PLUCODE":9,"DESCR_1":")" + QByteArray(2000, 'd') + R"("})");
    cut.CloseMidReply = true;
    QTest::newRow("closed mid-reply") << cut << u"engine"_s << QString();
    TReply stall = TRecordingServer::Json("{}");
    stall.DelayMs = 60000;
    QTest::newRow("never answers") << stall << u"engine"_s << QString();
  }
  void reportsBadRepliesToAFetch()
  {
    QFETCH(TReply, reply);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    TRecordingServer server;
    // The bad reply is queued for the first fetch only; the default set next answers the second
    // fetch at the end.
    server.Enqueue("GET", "/product", reply);
    server.SetDefaultReply(TRecordingServer::Json(R"({"PLUCODE":1})"));
    // Short timeouts let the "never answers" row fail long before its 60-second delay is over.
    const auto client = MakeClient(server, {1000, 1000, 1000});
    const TOutcome out = Run([&] { return Summary(client->GetProduct(u"X"_s)); });
    QCOMPARE(out.Kind, kind);
    if (!text.isNull())
      QCOMPARE(out.Text, text);
    else
      QVERIFY(!out.Text.isEmpty());
    // A failed operation leaves the client usable.
    QCOMPARE(Summary(client->GetProduct(u"X"_s)), u"1 "_s);
  }

  // A reply within the size cap can still hold millions of empty list items;
  // the reading stops at the first item over the limit, every list of the
  // reply counted together, whichever way the reply is read.
  void boundsTheListItemsOfAReply_data()
  {
    QTest::addColumn<QString>("op");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");  // null: the summary is not compared
    QTest::addColumn<int>("items");     // records read on "ok"
    // Taken from the serializer, but the message below spells out 100000, so a new limit needs a
    // new text as well.
    const int limit = int(TJsonSerializer::kMaxListItems);
    const QString tooMany = u"The reply has more than 100000 list items"_s;
    const QByteArray realLines = List(limit, [](int i) {
      return R"({"PLUCode":)" + QByteArray::number(100000 + i) + R"(,"Qty":12.5,"Picked":)" +
        QByteArray::number(i % 7) + ".25}";
    });

    QTest::newRow("picking list at the limit")
      << u"GetPickingList"_s << R"({"Response":{"PICKNO":7,"Line":)" + realLines + "}}" << u"ok"_s << QString()
      << limit;
    QTest::newRow("picking list, one empty line over")
      << u"GetPickingList"_s << R"({"Response":{"PICKNO":7,"Line":)" + List(limit + 1, Empty) + "}}" << u"json"_s
      << tooMany << 0;
    // The tail ",}" is malformed, yet the expected error is the limit: reading has to stop before
    // it gets there.
    QTest::newRow("picking list, over and then malformed")
      << u"GetPickingList"_s << R"({"Response":{"Line":)" + List(limit + 1, Empty) + ",}" << u"json"_s << tooMany << 0;
    // 50000 and 50001 items each stay under the limit and only their sum, 100001, exceeds it.
    QTest::newRow("product, two lists together over")
      << u"GetProduct"_s
      << R"({"PLUCODE":1,"Stock":)" + List(limit / 2, Empty) + R"(,"Barcode":)" + List(limit / 2 + 1, Empty) + "}"
      << u"json"_s << tooMany << 0;
    QTest::newRow("purchase order, one line over")
      << u"GetPurchaseOrder"_s << R"({"PURCHORDNO":1,"Line":)" + List(limit + 1, Empty) + "}" << u"json"_s << tooMany
      << 0;
    // Members that fill no record cost nothing, however long; nesting is
    // bounded wherever it is (the reply itself, "Response" and "X" make 3 of
    // the 64 levels).
    const QString tooDeep = u"The reply is nested more than 64 levels deep"_s;
    QTest::newRow("unknown member with many items")
      << u"GetPickingList"_s << R"({"Response":{"PICKNO":7,"X":)" + List(2 * limit, Empty) + "}}" << u"ok"_s << u"7"_s
      << 0;
    // The two enclosing objects and 62 arrays make exactly 64 levels; the next row's 63 arrays
    // make 65.
    QTest::newRow("unknown member nested to the limit")
      << u"GetPickingList"_s << R"({"Response":{"PICKNO":7,"X":)" + QByteArray(62, '[') + QByteArray(62, ']') + "}}"
      << u"ok"_s << u"7"_s << 0;
    QTest::newRow("unknown member nested a level deeper")
      << u"GetPickingList"_s << R"({"Response":{"PICKNO":7,"X":)" + QByteArray(63, '[') + QByteArray(63, ']') + "}}"
      << u"json"_s << tooDeep << 0;
    QTest::newRow("unknown member nested deep")
      << u"GetPickingList"_s
      << R"({"Response":{"PICKNO":7,"X":)" + QByteArray(2 * limit, '[') + QByteArray(2 * limit, ']') + "}}" << u"json"_s
      << tooDeep << 0;
    // The picking report is read as a tree: every value counts, and so does
    // every level.
    QTest::newRow("picking report, values over")
      << u"DeliverPickingListLine"_s
      << R"({"Result":{"Code":0},"X":)" + List(limit + 1, [](int) { return QByteArray("0"); }) + "}" << u"json"_s
      << tooMany << 0;
    // "X" sits directly in the outermost object here, so 63 arrays fit where the picking list
    // allowed 62.
    QTest::newRow("picking report nested to the limit")
      << u"DeliverPickingListLine"_s << R"({"Result":{"Code":0},"X":)" + QByteArray(63, '[') + QByteArray(63, ']') + "}"
      << u"ok"_s << QString() << 0;
    QTest::newRow("picking report nested deep")
      << u"DeliverPickingListLine"_s
      << R"({"Result":{"Code":0},"X":)" + QByteArray(2 * limit, '[') + QByteArray(2 * limit, ']') + "}" << u"json"_s
      << tooDeep << 0;
  }
  void boundsTheListItemsOfAReply()
  {
    QFETCH(QString, op);
    QFETCH(QByteArray, body);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(int, items);
    TRecordingServer server;
    server.SetDefaultReply(TRecordingServer::Json(body));
    const auto client = MakeClient(server);
    // Kept outside the lambda because Run hands back only text, and the lines are examined after
    // the call.
    std::unique_ptr<TWebPickingList> list;
    const TOutcome out = Run([&]() -> QString {
      if (op != u"GetPickingList"_s)
        return Invoke(*client, op);
      list = client->GetPickingList(7);
      // Only the number is returned, since a summary of 100000 lines would be of no use in a
      // comparison.
      return list ? QString::number(list->PickNo) : u"null"_s;
    });
    QCOMPARE(out.Kind, kind);
    if (!text.isNull())
      QCOMPARE(out.Text, text);
    if (kind != u"ok"_s || op != u"GetPickingList"_s)
      return;
    // A null list also gives the kind "ok", so this has to be checked before the list is used.
    QVERIFY(list);
    QCOMPARE(int(list->Lines.size()), items);
    if (items > 0) {
      // Every number exact, to the last line.
      const TWebPickingListLine &last = list->Lines.back();
      // With 100000 items the last index is 99999: code 199999, and 99999 % 7 = 4, so 4.25 was
      // picked, or 42500 scaled.
      QCOMPARE(last.PLUCode, 100000 + items - 1);
      QCOMPARE(last.Qty, TCurrency::FromScaled(125000));
      QCOMPARE(last.Picked, TCurrency::FromScaled(((items - 1) % 7) * 10000 + 2500));
    }
  }

  void recordingOperationsIgnoreTheReplyBody()
  {
    TRecordingServer server;
    server.SetDefaultReply(TRecordingServer::Json("not json at all"));
    const auto client = MakeClient(server);
    // DeliverPickingListLine is left out because it does read its reply; for these six, the status
    // 200 alone means success.
    for (const QString &op : {u"PutScannerLink"_s, u"DeliverPurchaseOrderLine"_s, u"PostBarcode"_s,
                              u"PutStockLocation"_s, u"PostLabelPrint"_s, u"DeleteLabelPrints"_s}) {
      const TOutcome out = Run([&] { return Invoke(*client, op); });
      QCOMPARE(out.Kind, u"ok"_s);
    }
  }

  void worksBehindATokenServer()
  {
    TRecordingServer server;
    const QByteArray basic = "Basic " + QByteArray("scanner:pw").toBase64();
    server.SetHandler([&](const TRequest &r) {
      const QByteArray auth = r.Header("Authorization");
      // The login path is tested before the token, since a login carries the Basic header and
      // would otherwise be turned away with 401.
      if (r.Path == "/api/jwt")
        return auth == basic ? TRecordingServer::Json(R"({"token":"T"})") : TRecordingServer::Status(401);
      if (auth != "Bearer T")
        return TRecordingServer::Status(401);
      return r.Path == "/product" ? TRecordingServer::Json(R"({"PLUCODE":77})") : TRecordingServer::Status(404);
    });
    const auto client = MakeClient(server);
    QCOMPARE(Summary(client->GetProduct(u"A"_s)), u"77 "_s);
    // Login and product together take four requests. The next operation adds just one, so the
    // token must be kept between calls.
    QCOMPARE(server.RequestCount(), 4);
    // Null means that the request got past the token check and met the 404; a 401 would not give a
    // null result.
    QCOMPARE(Summary(client->GetLabelPrint(u"U1"_s, 1)), u"null"_s);
    QCOMPARE(server.RequestCount(), 5);
  }
};

// Runs the tests with a QCoreApplication, so there is an event loop for the network but no display
// is needed.
QTEST_GUILESS_MAIN(TWebMobileClientTest)
#include "tst_webmobileclient.moc"
