// The development server as a process: the command line, signals, authentication
// and the wire, talking HTTP to the real binary. The store's rules themselves are
// checked in-process in tst_mobilestore.

#include "devserverprocess.h"
#include "loginthrottle.h"

#include <QTcpSocket>
#include <QtTest>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <thread>
#include <vector>

using Json = nlohmann::json;
using namespace Qt::StringLiterals;

namespace {

struct TReply
{
  int Status = 0;  // 0: no reply at all
  std::string Body;
  std::string Header(const char *name) const
  {
    auto it = Headers.find(name);
    return it == Headers.end() ? std::string() : it->second;
  }
  Json Parsed() const { return Json::parse(Body, nullptr, false); }
  httplib::Headers Headers;
};

// One HTTP exchange on a fresh connection.
TReply Send(int port, const std::string &method, const std::string &path, const std::string &body = {},
            httplib::Headers headers = {}, const std::string &contentType = "application/json")
{
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(30, 0);
  httplib::Request req;
  req.method = method;
  req.path = path;
  req.headers = std::move(headers);
  if (!body.empty() || method == "PUT" || method == "POST") {
    req.body = body;
    if (!contentType.empty())
      req.headers.emplace("Content-Type", contentType);
  }
  auto result = client.send(req);
  if (!result)
    return {};
  return {result->status, result->body, result->headers};
}

std::string Basic(const std::string &user, const std::string &password)
{
  return "Basic " + QByteArray::fromStdString(user + ":" + password).toBase64().toStdString();
}

// The status and body of the first reply to raw bytes sent on a fresh
// connection; status 0 when the server closed the connection without one.
// "HOST" in the bytes becomes the server's own host and port.
struct TRawReply
{
  int Status = 0;
  QByteArray Body;
};

TRawReply ReadRawReply(QTcpSocket &socket)
{
  QByteArray data;
  QDeadlineTimer deadline(30000);
  for (;;) {
    data += socket.readAll();
    const qsizetype end = data.indexOf("\r\n\r\n");
    if (end >= 0) {
      const QByteArray head = data.left(end).toLower();
      const qsizetype field = head.indexOf("\r\ncontent-length:");
      const qsizetype length =
        field < 0 ? 0 : head.mid(field + 18, head.indexOf('\r', field + 2) - field - 18).trimmed().toLongLong();
      if (data.size() >= end + 4 + length)
        return {data.mid(9, 3).toInt(), data.mid(end + 4, length)};
    }
    if (deadline.hasExpired() || (!socket.waitForReadyRead(1000) && socket.state() != QAbstractSocket::ConnectedState))
      break;
  }
  data += socket.readAll();
  return {data.startsWith("HTTP/1.") ? data.mid(9, 3).toInt() : 0, {}};
}

TRawReply SendRaw(int port, QByteArray bytes)
{
  bytes.replace("HOST", "127.0.0.1:" + QByteArray::number(port));
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
  if (!socket.waitForConnected(10000))
    return {};
  socket.write(bytes);
  return ReadRawReply(socket);
}

bool IsValidEan13(const std::string &code)
{
  if (code.size() != 13)
    return false;
  int sum = 0;
  for (std::size_t i = 0; i < 12; ++i) {
    if (code[i] < '0' || code[i] > '9')
      return false;
    sum += (code[i] - '0') * (i % 2 == 0 ? 1 : 3);
  }
  return code[12] - '0' == (10 - sum % 10) % 10;
}

}  // namespace

class TDevServerTest : public QObject
{
  Q_OBJECT

private:
  TDevServerProcess fServer;  // the shared server in auth mode none (demo data)
  int Port() const { return fServer.Port(); }
  TReply Get(const std::string &path) { return Send(Port(), "GET", path); }
  TReply Put(const std::string &path, const std::string &body) { return Send(Port(), "PUT", path, body); }
  TReply Post(const std::string &path, const std::string &body) { return Send(Port(), "POST", path, body); }

private slots:
  void initTestCase()
  {
    QVERIFY2(QFile::exists(TDevServerProcess::Program()), qPrintable(TDevServerProcess::Program()));
    QVERIFY(fServer.Start());
  }

  void commandLine_data()
  {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");
    QTest::newRow("help") << QStringList{u"--help"_s} << 0 << u"--token-lifetime"_s;
    QTest::newRow("basic without credentials")
      << QStringList{u"--auth"_s, u"basic"_s} << 2 << u"needs --user and --password"_s;
    QTest::newRow("jwt without password")
      << QStringList{u"--auth=jwt"_s, u"--user"_s, u"u"_s} << 2 << u"needs --user and --password"_s;
    QTest::newRow("unknown auth") << QStringList{u"--auth"_s, u"digest"_s} << 2 << u"none, basic or jwt"_s;
    QTest::newRow("bad port") << QStringList{u"--port"_s, u"70000"_s} << 2 << u"--port"_s;
    QTest::newRow("unknown option") << QStringList{u"--frobnicate"_s} << 2 << u"unknown option"_s;
    QTest::newRow("delay out of range") << QStringList{u"--delay-ms=60001"_s} << 2 << u"--delay-ms"_s;
    QTest::newRow("no connections") << QStringList{u"--max-connections"_s, u"0"_s} << 2 << u"--max-connections"_s;
  }
  void commandLine()
  {
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QProcess p;
    p.start(TDevServerProcess::Program(), args);
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), exitCode);
    const QString text = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    QVERIFY2(text.contains(output), qPrintable(text));
  }

  void systemInfoNamesTheMode_data()
  {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("name");
    QTest::newRow("none") << QStringList{} << u"None"_s;
    QTest::newRow("basic") << QStringList{u"--auth"_s, u"basic"_s, u"--user"_s, u"u"_s, u"--password"_s, u"p"_s}
                           << u"Basic"_s;
    QTest::newRow("jwt") << QStringList{u"--auth"_s, u"jwt"_s, u"--user"_s, u"u"_s, u"--password"_s, u"p"_s}
                         << u"Json Web Token"_s;
  }
  void systemInfoNamesTheMode()
  {
    QFETCH(QStringList, args);
    QFETCH(QString, name);
    TDevServerProcess server;
    QVERIFY(server.Start(args + QStringList{u"--max-request-size"_s, u"4096"_s}));
    const TReply r = Send(server.Port(), "GET", "/api/system");  // open in every mode
    QCOMPARE(r.Status, 200);
    const Json info = r.Parsed();
    QCOMPARE(QString::fromStdString(info.value("Authentication", "")), name);
    QCOMPARE(info.value("MaxRequestSize", 0), 4096);
    QVERIFY(info.value("DateTime", "").size() > 10);
    QCOMPARE(server.Stop(), 0);  // SIGTERM stops it cleanly
  }

  void productLookup_data()
  {
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("plu");
    QTest::newRow("barcode with leading zeros") << u"0012345001079"_s << 1001;
    QTest::newRow("second barcode") << u"4012345001075"_s << 1001;
    QTest::newRow("upc-a without its leading zero") << u"012345001079"_s << 1001;
    QTest::newRow("stock code") << u"PN102"_s << 1002;
    QTest::newRow("plu code") << u"1228"_s << 1228;
    QTest::newRow("case barcode") << u"8712345001148"_s << 1002;
    QTest::newRow("unknown") << u"9999999999999"_s << 0;
    QTest::newRow("stock code is case-sensitive") << u"pn102"_s << 0;
    QTest::newRow("past the catalogue") << u"1229"_s << 0;
  }
  void productLookup()
  {
    QFETCH(QString, code);
    QFETCH(int, plu);
    const TReply r = Get("/product?code=" + code.toStdString() + "&embed=stock,barcode,reordercode");
    if (plu == 0) {
      QCOMPARE(r.Status, 404);
      QCOMPARE(r.Parsed().value("status", 0), 404);
      return;
    }
    QCOMPARE(r.Status, 200);
    const Json p = r.Parsed();
    QCOMPARE(p.value("PLUCODE", 0), plu);
    QVERIFY(!p["Stock"].empty());
    QVERIFY(!p["Barcode"].empty());
    QVERIFY(!p["ReorderCode"].empty());
    for (const Json &b : p["Barcode"]) {
      QVERIFY2(IsValidEan13(b["BARCODE"].get<std::string>()), b.dump().c_str());
      QCOMPARE(b["PLUCODE"].get<int>(), plu);
    }
  }

  void productListsOnlyWhenEmbedded()
  {
    const TReply r = Get("/product?code=1001&embed=barcode");
    QCOMPARE(r.Status, 200);
    const Json p = r.Parsed();
    QVERIFY(p["Stock"].empty());
    QVERIFY(!p["Barcode"].empty());
    QVERIFY(p["ReorderCode"].empty());
    QCOMPARE(Get("/product").Status, 400);  // no code at all
  }

  void demoData()
  {
    // Two branches on the first product; a catalogue of more than 200.
    const Json p = Get("/product?code=1001&embed=stock").Parsed();
    QCOMPARE(p["Stock"].size(), std::size_t(2));
    QCOMPARE(Get("/product?code=1201").Status, 200);
    // Several barcodes on some products.
    QVERIFY(Get("/product?code=1002&embed=barcode").Parsed()["Barcode"].size() >= 3);

    // Five orders: 5002 in packs of 12, 5003 without lines.
    for (int no = 5001; no <= 5005; ++no) {
      const TReply r = Get("/purchaseorder/" + std::to_string(no) + "?embed=line");
      QCOMPARE(r.Status, 200);
      const Json lines = r.Parsed()["Line"];
      if (no == 5003)
        QVERIFY(lines.empty());
      else
        QVERIFY(!lines.empty());
      if (no == 5002)
        for (const Json &l : lines)
          QCOMPARE(l["PACKQTY"].get<int>(), 12);
    }
    // Five picking lists; 7002 picked in full.
    for (int no = 7001; no <= 7005; ++no) {
      const TReply r = Get("/picking/" + std::to_string(no) + "?embed=line");
      QCOMPARE(r.Status, 200);
      const Json lines = r.Parsed()["Response"]["Line"];
      QVERIFY(!lines.empty());
      bool allPicked = true;
      for (const Json &l : lines)
        allPicked = allPicked && l["Picked"].get<double>() >= l["Qty"].get<double>();
      QCOMPARE(allPicked, no == 7002);
    }
    QCOMPARE(Get("/purchaseorder/5006?embed=line").Status, 404);
    QCOMPARE(Get("/picking/-5?embed=line").Status, 404);
  }

  void scannerListAddsUp()
  {
    QCOMPARE(Put("/scannerlink/SCAN1/1003", R"({"Qty":2.5})").Status, 200);
    const TReply r = Put("/scannerlink/SCAN1/1003", R"({"Qty":1.25})");
    QCOMPARE(r.Status, 200);
    QCOMPARE(r.Body, std::string(R"({"Qty":3.75})"));
    // Another user's list is separate.
    QCOMPARE(Put("/scannerlink/SCAN2/1003", R"({"Qty":1})").Body, std::string(R"({"Qty":1})"));
    // Taking away more than is listed is refused and changes nothing.
    QCOMPARE(Put("/scannerlink/SCAN1/1003", R"({"Qty":-4})").Status, 409);
    const Json list = Get("/scannerlink/SCAN1").Parsed();
    QCOMPARE(list["Items"].size(), std::size_t(1));
    QCOMPARE(list["Items"][0]["Qty"].get<double>(), 3.75);
    QCOMPARE(Put("/scannerlink/SCAN1/999999", R"({"Qty":1})").Status, 404);
    QCOMPARE(Put("/scannerlink/SCAN1/ABC", R"({"Qty":1})").Status, 400);
  }

  void purchaseOrderDeliverySetsDelivery()
  {
    QCOMPARE(Put("/purchaseorder/5002/3", R"({"Delivery":1})").Status, 200);
    const TReply r = Put("/purchaseorder/5002/3", R"({"Delivery":2.5})");  // the new value, not an addition
    QCOMPARE(r.Status, 200);
    const Json order = Get("/purchaseorder/5002?embed=line").Parsed();
    QCOMPARE(order["Line"][2]["COUNT"].get<int>(), 3);
    QCOMPARE(order["Line"][2]["DELIVERY"].get<double>(), 2.5);
    QCOMPARE(order["Line"][1]["DELIVERY"].get<double>(), 0.0);
    QCOMPARE(Put("/purchaseorder/5002/99", R"({"Delivery":1})").Status, 404);
    QCOMPARE(Put("/purchaseorder/4242/1", R"({"Delivery":1})").Status, 404);
    QCOMPARE(Put("/purchaseorder/5002/3", R"({"Delivery":-1})").Status, 422);
  }

  void newBarcode()
  {
    const std::string body = R"({"PLUCODE":1010,"BARCODE":"2000000000015","QTY":0,"PRICE":0})";
    QCOMPARE(Post("/barcode", body).Status, 200);
    QCOMPARE(Get("/product?code=2000000000015").Parsed().value("PLUCODE", 0), 1010);
    QCOMPARE(Post("/barcode", body).Status, 200);  // the same again is fine
    // A barcode that another product already uses is refused.
    const TReply taken = Post("/barcode", R"({"PLUCODE":1011,"BARCODE":"2000000000015","QTY":0,"PRICE":0})");
    QCOMPARE(taken.Status, 409);
    QVERIFY(taken.Parsed().value("message", "").find("1010") != std::string::npos);
    QCOMPARE(Get("/product?code=2000000000015").Parsed().value("PLUCODE", 0), 1010);
    QCOMPARE(Post("/barcode", R"({"PLUCODE":999999,"BARCODE":"2000000000022","QTY":0,"PRICE":0})").Status, 422);
    QCOMPARE(Post("/barcode", R"({"PLUCODE":1010,"BARCODE":"","QTY":0,"PRICE":0})").Status, 422);
  }

  void picking_data()
  {
    QTest::addColumn<int>("plu");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("picked");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("on the list") << 1002 << u"A01-01"_s << u"2"_s << 0 << QString();
    QTest::newRow("not on the list") << 1003 << u"A01-01"_s << u"1"_s << 2 << u"not on picking list 7001"_s;
    QTest::newRow("unknown product") << 999999 << u"A01-01"_s << u"1"_s << 2 << u"not on picking list"_s;
    QTest::newRow("unknown location") << 1002 << u"A09-01"_s << u"1"_s << 3 << u"A09-01 does not exist"_s;
    QTest::newRow("taking back too much") << 1002 << u"A01-01"_s << u"-50"_s << 4 << u"cannot take back"_s;
  }
  void picking()
  {
    QFETCH(int, plu);
    QFETCH(QString, location);
    QFETCH(QString, picked);
    QFETCH(int, code);
    QFETCH(QString, message);
    auto pickedOf = [&](int p) {
      double sum = 0;
      const Json list = Get("/picking/7001?embed=line").Parsed();
      for (const Json &l : list["Response"]["Line"])
        if (l["PLUCode"].get<int>() == p)
          sum += l["Picked"].get<double>();
      return sum;
    };
    const double before = pickedOf(plu);
    const Json body = {{"Picked", Json::parse(picked.toStdString())}, {"Location", location.toStdString()}};
    const TReply r = Put("/picking/7001/" + std::to_string(plu), body.dump());
    QCOMPARE(r.Status, 200);
    const Json result = r.Parsed()["Result"];
    QCOMPARE(result["Code"].get<int>(), code);
    QVERIFY2(QString::fromStdString(result["Message"].get<std::string>()).contains(message), r.Body.c_str());
    QCOMPARE(pickedOf(plu), code == 0 ? before + picked.toDouble() : before);
  }

  void stockLocationBookings()
  {
    auto at = [&](int plu, const std::string &location) {
      for (const Json &row : Get("/stocklocation?plucode=" + std::to_string(plu)).Parsed())
        if (row["Location"] == location)
          return row["Quantity"].get<double>();
      return 0.0;
    };
    QCOMPARE(Put("/stocklocation", R"([{"Location":"F08-04","PLUCode":1020,"Quantity":10}])").Status, 200);
    QCOMPARE(Put("/stocklocation", R"([{"Location":"F08-04","PLUCode":1020,"Quantity":-2.5}])").Status, 200);
    QCOMPARE(at(1020, "F08-04"), 7.5);
    // Going below zero is refused, and a refused booking writes nothing, not
    // even the items before the one that failed.
    const TReply refused = Put("/stocklocation", R"([{"Location":"F08-03","PLUCode":1020,"Quantity":5},
                                                     {"Location":"F08-04","PLUCode":1020,"Quantity":-8}])");
    QCOMPARE(refused.Status, 409);
    QCOMPARE(at(1020, "F08-04"), 7.5);
    QCOMPARE(at(1020, "F08-03"), 0.0);
    QCOMPARE(Put("/stocklocation", R"([{"Location":"Z99-99","PLUCode":1020,"Quantity":1}])").Status, 422);
    QCOMPARE(Put("/stocklocation", R"([{"Location":"F08-04","PLUCode":999999,"Quantity":1}])").Status, 422);
    QCOMPARE(Put("/stocklocation", "[]").Status, 422);
  }

  void labelRequestsAddUp()
  {
    const std::string path = "/api/labelprinting/LBL/1030";
    QCOMPARE(Get(path).Status, 404);
    QCOMPARE(Post(path, R"({"PLUCode":1030,"Quantity":3,"Price":1.99})").Status, 200);
    QCOMPARE(Post(path, R"({"PLUCode":1030,"Quantity":2,"Price":0})").Body,
             std::string(R"({"PLUCode":1030,"Quantity":5,"Price":1.99})"));  // adds; price 0 keeps the price
    QCOMPARE(Post(path, R"({"PLUCode":1030,"Quantity":1,"Price":2.49})").Body,
             std::string(R"({"PLUCode":1030,"Quantity":6,"Price":2.49})"));
    QCOMPARE(Post(path, R"({"PLUCode":1030,"Quantity":-7,"Price":0})").Status, 409);
    QCOMPARE(Post(path, R"({"PLUCode":1031,"Quantity":1,"Price":0})").Status, 422);  // body and path disagree
    QCOMPARE(Post("/api/labelprinting/LBL/1031", R"({"PLUCode":1031,"Quantity":1,"Price":0})").Status, 200);
    QCOMPARE(Get("/api/labelprinting/LBL").Parsed().size(), std::size_t(2));
    const TReply deleted = Send(Port(), "DELETE", "/api/labelprinting/LBL");
    QCOMPARE(deleted.Status, 200);
    QCOMPARE(deleted.Parsed().value("Deleted", 0), 2);
    QCOMPARE(Get(path).Status, 404);
    QCOMPARE(Get("/api/labelprinting/LBL").Body, std::string("[]"));
  }

  void badInput_data()
  {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<int>("status");
    const QString json = u"application/json"_s;
    QTest::newRow("malformed json") << u"PUT"_s << u"/scannerlink/U/1001"_s << u"{\"Qty\":"_s << json << 400;
    QTest::newRow("not json at all") << u"PUT"_s << u"/scannerlink/U/1001"_s << u"Qty=1"_s << json << 400;
    QTest::newRow("string for a number") << u"PUT"_s << u"/scannerlink/U/1001"_s << u"{\"Qty\":\"1\"}"_s << json << 400;
    QTest::newRow("fraction for an integer") << u"POST"_s << u"/api/labelprinting/U/1001"_s
                                             << u"{\"PLUCode\":1001,\"Quantity\":1.5,\"Price\":0}"_s << json << 400;
    QTest::newRow("array for an object") << u"PUT"_s << u"/scannerlink/U/1001"_s << u"[{\"Qty\":1}]"_s << json << 400;
    QTest::newRow("object for an array") << u"PUT"_s << u"/stocklocation"_s
                                         << u"{\"Location\":\"A01-01\",\"PLUCode\":1001,\"Quantity\":1}"_s << json
                                         << 400;
    QTest::newRow("missing key") << u"PUT"_s << u"/picking/7001/1002"_s << u"{\"Picked\":1}"_s << json << 400;
    QTest::newRow("null value") << u"PUT"_s << u"/scannerlink/U/1001"_s << u"{\"Qty\":null}"_s << json << 400;
    QTest::newRow("empty body") << u"PUT"_s << u"/scannerlink/U/1001"_s << QString() << json << 400;
    QTest::newRow("wrong content type") << u"PUT"_s << u"/scannerlink/U/1001"_s << u"{\"Qty\":1}"_s << u"text/plain"_s
                                        << 415;
    QTest::newRow("huge number") << u"PUT"_s << u"/scannerlink/U/1001"_s << u"{\"Qty\":1e300}"_s << json << 400;
    QTest::newRow("deep nesting") << u"PUT"_s << u"/scannerlink/U/1001"_s
                                  << (u"{\"Qty\":"_s + QString(20000, u'[') + QString(20000, u']') + u"}"_s) << json
                                  << 400;
    QTest::newRow("too many values") << u"PUT"_s << u"/stocklocation"_s << (u"["_s + u"0,"_s.repeated(10000) + u"0]"_s)
                                     << json << 400;
    QTest::newRow("user code not UTF-8") << u"PUT"_s << u"/scannerlink/%FF%FEA/1001"_s << u"{\"Qty\":1}"_s << json
                                         << 400;
    QTest::newRow("user code with a zero-width space")
      << u"GET"_s << u"/scannerlink/A%E2%80%8BB"_s << QString() << json << 400;
    QTest::newRow("unknown path") << u"GET"_s << u"/nothing/here"_s << QString() << json << 404;
    QTest::newRow("wrong verb") << u"DELETE"_s << u"/product"_s << QString() << json << 405;
    QTest::newRow("number that is not one") << u"GET"_s << u"/purchaseorder/12x"_s << QString() << json << 400;
    QTest::newRow("number out of range") << u"GET"_s << u"/picking/99999999999"_s << QString() << json << 400;
    QTest::newRow("body over MaxRequestSize")
      << u"PUT"_s << u"/scannerlink/U/1001"_s << (u"{\"Qty\":1,\"pad\":\""_s + QString(1100000, u'x') + u"\"}"_s)
      << json << 413;
  }
  void badInput()
  {
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QString, body);
    QFETCH(QString, contentType);
    QFETCH(int, status);
    const TReply r =
      Send(Port(), method.toStdString(), path.toStdString(), body.toStdString(), {}, contentType.toStdString());
    QCOMPARE(r.Status, status);
    const Json error = r.Parsed();
    QVERIFY2(error.is_object(), r.Body.c_str());
    QCOMPARE(error.value("status", 0), status);
    QVERIFY(!error.value("message", "").empty());
    // Still serving afterwards.
    QCOMPARE(Get("/api/system").Status, 200);
  }

  // Requests that are refused from their request line and headers alone: the
  // server answers at once, without waiting for (or reading) a body, and
  // books nothing.
  void refusedBeforeTheBody_data()
  {
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("body");  // sent after the head, often less than announced
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("json");  // the reply is our JSON error (not the HTTP library's)
    const QByteArray put = "PUT /scannerlink/RAW/1001 HTTP/1.1\r\nHost: HOST\r\n";
    const QByteArray qty = R"({"Qty":1})";
    QTest::newRow("chunked") << put + "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n"
                             << QByteArray("5\r\n{\"Qty\r\n") << 411 << true;
    QTest::newRow("no Content-Length") << put + "Content-Type: application/json\r\nConnection: close\r\n"
                                       << qty << 411 << true;
    QTest::newRow("gzip") << put + "Content-Type: application/json\r\nContent-Encoding: gzip\r\nContent-Length: 2\r\n"
                          << QByteArray("\x1F\x8B") << 415 << true;
    QTest::newRow("over the size limit") << put + "Content-Type: application/json\r\nContent-Length: 1073741824\r\n"
                                         << QByteArray("{") << 413 << true;
    QTest::newRow("length past 64 bits") << put +
        "Content-Type: application/json\r\nContent-Length: 99999999999999999999999\r\n"
                                         << QByteArray() << 413 << false;
    QTest::newRow("text/plain") << put + "Content-Type: text/plain;charset=UTF-8\r\nContent-Length: 9\r\n"
                                << qty << 415 << true;
    QTest::newRow("form") << put + "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 9\r\n"
                          << qty << 415 << true;
    QTest::newRow("no type") << put + "Content-Length: 9\r\n" << qty << 415 << true;
    QTest::newRow("json with a charset") << put +
        "Content-Type: application/json; charset=utf-8\r\nContent-Length: 9\r\n"
                                         << qty << 200 << true;
    QTest::newRow("json in capitals") << put + "Content-Type: Application/JSON\r\nContent-Length: 9\r\n"
                                      << qty << 200 << true;
    QTest::newRow("another site's name") << QByteArray("PUT /scannerlink/RAW/1001 HTTP/1.1\r\nHost: rebound.example\r\n"
                                                       "Content-Type: application/json\r\nContent-Length: 9\r\n")
                                         << qty << 421 << true;
    QTest::newRow("another port") << QByteArray("GET /scannerlink/RAW HTTP/1.1\r\nHost: 127.0.0.1:1\r\n")
                                  << QByteArray() << 421 << true;
    QTest::newRow("localhost") << QByteArray("GET /scannerlink/RAW HTTP/1.1\r\nHost: localhost:PORT\r\n")
                               << QByteArray() << 200 << true;
    QTest::newRow("no Host") << QByteArray("GET /scannerlink/RAW HTTP/1.0\r\n") << QByteArray() << 400 << true;
    // Headers that could be read two ways: by the first or by the last.
    QTest::newRow("two Host") << put +
        "Host: rebound.example\r\nContent-Type: application/json\r\nContent-Length: 9\r\n"
                              << qty << 400 << true;
    QTest::newRow("two Content-Length") << put +
        "Content-Type: application/json\r\nContent-Length: 9\r\nContent-Length: 100000\r\n"
                                        << qty << 400 << true;
    QTest::newRow("same Content-Length twice")
      << put + "Content-Type: application/json\r\nContent-Length: 9\r\nContent-Length: 9\r\n"
      << qty << 400 << true;
    QTest::newRow("two Transfer-Encoding")
      << put + "Content-Type: application/json\r\nTransfer-Encoding: identity\r\nTransfer-Encoding: chunked\r\n"
      << QByteArray("5\r\n{\"Qty\r\n") << 400 << true;
    QTest::newRow("request line over the limit") << "GET /" + QByteArray(40000, 'a') + " HTTP/1.1\r\nHost: HOST\r\n"
                                                 << QByteArray() << 414 << false;
    QTest::newRow("headers over the limit") << "GET /api/system HTTP/1.1\r\nHost: HOST\r\n" +
        QByteArray("X-Pad: " + QByteArray(90, 'a') + "\r\n").repeated(400)
                                            << QByteArray() << 431 << false;
  }
  void refusedBeforeTheBody()
  {
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(bool, json);
    head.replace("PORT", QByteArray::number(Port()));
    const std::string before = Get("/scannerlink/RAW").Body;
    const TRawReply r = SendRaw(Port(), head + "\r\n" + body);
    QCOMPARE(r.Status, status);
    if (json) {
      const Json reply = Json::parse(r.Body.toStdString(), nullptr, false);
      QVERIFY2(reply.is_object(), r.Body.constData());
      if (status != 200) {
        QCOMPARE(reply.value("status", 0), status);
        QVERIFY(!reply.value("message", "").empty());
      }
    }
    if (status != 200)
      QCOMPARE(Get("/scannerlink/RAW").Body, before);
    QCOMPARE(Get("/api/system").Status, 200);
  }

  // A page on this machine can POST without asking first only with another
  // content type: such a booking never lands.
  void crossSitePostBooksNothing()
  {
    const std::string body = R"({"PLUCODE":1010,"BARCODE":"2000000000091","QTY":0,"PRICE":0})";
    QCOMPARE(Send(Port(), "POST", "/barcode", body, {}, "text/plain").Status, 415);
    QCOMPARE(Send(Port(), "POST", "/barcode", body, {}, "").Status, 415);
    QCOMPARE(Get("/product?code=2000000000091").Status, 404);
  }

  // Every reply is whole: a Range header (even one asking for the same bytes
  // many times over) changes nothing.
  void rangesAreIgnored()
  {
    const TReply whole = Get("/picking/7001?embed=line");
    QCOMPARE(whole.Status, 200);
    std::string ranges = "bytes=0-";
    for (int i = 0; i < 200; ++i)
      ranges += ",0-";
    for (const std::string &range : {std::string("bytes=0-3"), ranges}) {
      const TReply r = Send(Port(), "GET", "/picking/7001?embed=line", {}, {{"Range", range}});
      QCOMPARE(r.Status, 200);
      QCOMPARE(r.Body, whole.Body);
    }
  }

  void longPathSegments_data()
  {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    const QString digits(8000, u'7');
    const QString letters(8000, u'x');
    QTest::newRow("number") << u"GET"_s << u"/purchaseorder/"_s + digits << 400;
    QTest::newRow("user code") << u"GET"_s << u"/scannerlink/"_s + letters << 400;
    QTest::newRow("two segments, wrong verb") << u"DELETE"_s << u"/picking/"_s + digits + u"/"_s + letters << 405;
    QTest::newRow("unknown path") << u"GET"_s << u"/nothing/"_s + letters << 404;
    QTest::newRow("many segments") << u"GET"_s << u"/api"_s + QString(u"/x"_s).repeated(4000) << 404;
    QTest::newRow("only slashes") << u"GET"_s << QString(8000, u'/') << 404;
  }
  void longPathSegments()
  {
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(int, status);
    const TReply r = Send(Port(), method.toStdString(), path.toStdString());
    QCOMPARE(r.Status, status);
    QCOMPARE(r.Parsed().value("status", 0), status);
    QCOMPARE(Get("/api/system").Status, 200);
  }

  // Slow clients hold no thread: with 64 connections that trickle a header
  // line now and then, on a server with the default settings, the next client
  // is still answered.
  void slowClientsLeaveRoom()
  {
    TDevServerProcess server;
    QVERIFY(server.Start());
    const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(server.Port()) + "\r\n";
    std::vector<std::unique_ptr<QTcpSocket>> slow;
    for (int i = 0; i < 64; ++i) {
      slow.push_back(std::make_unique<QTcpSocket>());
      slow.back()->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(server.Port()));
      QVERIFY(slow.back()->waitForConnected(10000));
      slow.back()->write("GET /api/system HTTP/1.1\r\n" + host);
      slow.back()->flush();
    }
    QTcpSocket next;
    next.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(server.Port()));
    QVERIFY(next.waitForConnected(10000));
    next.write("GET /api/system HTTP/1.1\r\n" + host + "\r\n");
    QByteArray reply;
    QDeadlineTimer deadline(20000);
    while (!reply.contains("\r\n\r\n") && !deadline.hasExpired()) {
      for (auto &socket : slow) {
        socket->write("X-Slow: 1\r\n");
        socket->flush();
      }
      next.waitForReadyRead(500);
      reply += next.readAll();
    }
    QVERIFY2(reply.startsWith("HTTP/1.1 200"), reply.left(40).constData());
  }

  // Every request has a deadline for its line, headers and body, however
  // busy its client: one that trickles a header line now and then is cut.
  // A kept-alive connection's time restarts with each request, so a client
  // that books again and again is never cut, and a body that arrives at a
  // sane rate earns the time it needs.
  void requestsHaveADeadline()
  {
    TDevServerProcess server;
    QVERIFY(server.Start({u"--request-timeout"_s, u"1"_s}));
    const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(server.Port()) + "\r\n";

    QTcpSocket slow;
    slow.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(server.Port()));
    QVERIFY(slow.waitForConnected(10000));
    slow.write("GET /api/system HTTP/1.1\r\n" + host);
    QElapsedTimer trickling;
    trickling.start();
    while (slow.state() == QAbstractSocket::ConnectedState && trickling.elapsed() < 20000) {
      slow.write("X-Slow: 1\r\n");
      slow.waitForDisconnected(200);
    }
    QCOMPARE(slow.state(), QAbstractSocket::UnconnectedState);
    QVERIFY(slow.readAll().isEmpty());

    QTcpSocket busy;
    busy.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(server.Port()));
    QVERIFY(busy.waitForConnected(10000));
    QElapsedTimer booking;
    booking.start();
    int answered = 0;
    while (booking.elapsed() < 3000) {
      busy.write("PUT /scannerlink/KEPT/1001 HTTP/1.1\r\n" + host +
                 "Content-Type: application/json\r\nContent-Length: 9\r\n\r\n{\"Qty\":1}");
      QCOMPARE(ReadRawReply(busy).Status, 200);
      ++answered;
    }
    QVERIFY(answered > 1);

    // 48 KiB at about 40 KiB/s: longer than the deadline, fast enough to earn it.
    QTcpSocket upload;
    upload.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(server.Port()));
    QVERIFY(upload.waitForConnected(10000));
    const QByteArray body = "{\"Qty\":1,\"Pad\":\"" + QByteArray(48 * 1024 - 18, 'x') + "\"}";
    upload.write("PUT /scannerlink/UPLOAD/1001 HTTP/1.1\r\n" + host +
                 "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n");
    for (qsizetype sent = 0; sent < body.size(); sent += 4096) {
      upload.write(body.mid(sent, 4096));
      upload.waitForBytesWritten(1000);
      QThread::msleep(100);  // the pace is what is tried here
    }
    QCOMPARE(ReadRawReply(upload).Status, 200);
  }

  // With every connection taken by requests still arriving, a newcomer with
  // a complete request is answered: the oldest unfinished request is cut.
  void fullSlotsMakeRoomForACompleteRequest()
  {
    TDevServerProcess server;
    QVERIFY(server.Start({u"--max-connections"_s, u"4"_s, u"--threads"_s, u"2"_s}));
    const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(server.Port()) + "\r\n";
    std::vector<std::unique_ptr<QTcpSocket>> slow;
    for (int i = 0; i < 4; ++i) {
      slow.push_back(std::make_unique<QTcpSocket>());
      slow.back()->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(server.Port()));
      QVERIFY(slow.back()->waitForConnected(10000));
      slow.back()->write("GET /api/system HTTP/1.1\r\n" + host);
      QVERIFY(slow.back()->waitForBytesWritten(10000));
    }
    QCOMPARE(SendRaw(server.Port(), "GET /api/system HTTP/1.1\r\nHost: HOST\r\nConnection: close\r\n\r\n").Status, 200);
    const auto cut = [&] {
      return std::count_if(slow.begin(), slow.end(), [](const auto &socket) {
        socket->waitForReadyRead(0);
        return socket->state() != QAbstractSocket::ConnectedState;
      });
    };
    QTRY_COMPARE_WITH_TIMEOUT(cut(), 1, 5000);
  }

  // After a few wrong passwords from one address each further refusal comes
  // later; requests without credentials (a client's first step) never count.
  void wrongPasswordsSlowDown()
  {
    TDevServerProcess server;
    QVERIFY(server.Start({u"--auth"_s, u"basic"_s, u"--user"_s, u"anna"_s, u"--password"_s, u"pw"_s}));
    const std::string path = "/product?code=1001";
    for (int i = 0; i < 20; ++i)
      QCOMPARE(Send(server.Port(), "GET", path).Status, 401);
    QElapsedTimer timer;
    for (int i = 0; i < TLoginThrottle::kFreeFailures; ++i)
      QCOMPARE(Send(server.Port(), "GET", path, {}, {{"Authorization", Basic("anna", "guess")}}).Status, 401);
    timer.start();
    QCOMPARE(Send(server.Port(), "GET", path, {}, {{"Authorization", Basic("anna", "guess")}}).Status, 401);
    QVERIFY2(timer.elapsed() >= 450, qPrintable(QString::number(timer.elapsed())));
    // The right password is answered at once and ends the burst.
    QCOMPARE(Send(server.Port(), "GET", path, {}, {{"Authorization", Basic("anna", "pw")}}).Status, 200);
    timer.restart();
    QCOMPARE(Send(server.Port(), "GET", path, {}, {{"Authorization", Basic("anna", "guess")}}).Status, 401);
    QVERIFY2(timer.elapsed() < 450, qPrintable(QString::number(timer.elapsed())));
  }

  void basicAuthentication()
  {
    TDevServerProcess server;
    QVERIFY(server.Start({u"--auth"_s, u"basic"_s, u"--user"_s, u"anna"_s, u"--password"_s, u"s3cret:x"_s}));
    const std::string path = "/product?code=1001";
    const TReply anonymous = Send(server.Port(), "GET", path);
    QCOMPARE(anonymous.Status, 401);
    QVERIFY(anonymous.Header("WWW-Authenticate").rfind("Basic", 0) == 0);
    QCOMPARE(Send(server.Port(), "GET", path, {}, {{"Authorization", Basic("anna", "wrong")}}).Status, 401);
    QCOMPARE(Send(server.Port(), "GET", path, {}, {{"Authorization", Basic("anna", "s3cret")}}).Status, 401);
    QCOMPARE(Send(server.Port(), "GET", path, {}, {{"Authorization", "Basic !!!"}}).Status, 401);
    QCOMPARE(Send(server.Port(), "GET", path, {}, {{"Authorization", Basic("anna", "s3cret:x")}}).Status, 200);
    // No tokens in Basic mode.
    QCOMPARE(Send(server.Port(), "GET", "/api/jwt", {}, {{"Authorization", Basic("anna", "s3cret:x")}}).Status, 404);
  }

  void tokenAuthentication()
  {
    TDevServerProcess server;
    QVERIFY(server.Start({u"--auth"_s, u"jwt"_s, u"--user"_s, u"anna"_s, u"--password"_s, u"pw"_s}));
    const std::string path = "/product?code=1001";
    QCOMPARE(Send(server.Port(), "GET", "/api/jwt").Status, 401);
    QCOMPARE(Send(server.Port(), "GET", "/api/jwt", {}, {{"Authorization", Basic("anna", "nope")}}).Status, 401);
    const TReply issued = Send(server.Port(), "GET", "/api/jwt", {}, {{"Authorization", Basic("anna", "pw")}});
    QCOMPARE(issued.Status, 200);
    const std::string token = issued.Parsed().value("token", "");
    QCOMPARE(std::count(token.begin(), token.end(), '.'), 2);

    QCOMPARE(Send(server.Port(), "GET", path, {}, {{"Authorization", "Bearer " + token}}).Status, 200);
    // Basic credentials alone do not open the operations in token mode.
    const TReply basic = Send(server.Port(), "GET", path, {}, {{"Authorization", Basic("anna", "pw")}});
    QCOMPARE(basic.Status, 401);
    QVERIFY(basic.Header("WWW-Authenticate").rfind("Bearer", 0) == 0);

    // A changed signature, a changed payload and an unsigned token are refused.
    // Another spelling of the same signature bytes (the last character's
    // unused low bits) is refused as well as a changed byte.
    std::string respelled = token;
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    respelled.back() = alphabet[alphabet.find(respelled.back()) | 1];
    QVERIFY(respelled != token);
    std::string badSignature = token;
    char &middle = badSignature[token.rfind('.') + 10];
    middle = middle == 'A' ? 'B' : 'A';
    const std::size_t dot1 = token.find('.'), dot2 = token.rfind('.');
    const std::string forgedClaims =
      QByteArray(R"({"iss":"tarnwick-devserver","sub":"anna","iat":0,"exp":99999999999})")
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
        .toStdString();
    const std::string unsigned_ = QByteArray(R"({"alg":"none","typ":"JWT"})")
                                    .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
                                    .toStdString() +
      "." + forgedClaims + ".";
    for (const std::string &bad :
         {badSignature, respelled, token.substr(0, dot1 + 1) + forgedClaims + token.substr(dot2), unsigned_,
          std::string("x.y.z"), std::string("garbage")})
      QCOMPARE(Send(server.Port(), "GET", path, {}, {{"Authorization", "Bearer " + bad}}).Status, 401);

    // A restart makes a new key: the old token is no longer valid.
    QCOMPARE(server.Stop(), 0);
    TDevServerProcess restarted;
    QVERIFY(restarted.Start({u"--auth"_s, u"jwt"_s, u"--user"_s, u"anna"_s, u"--password"_s, u"pw"_s}));
    QCOMPARE(Send(restarted.Port(), "GET", path, {}, {{"Authorization", "Bearer " + token}}).Status, 401);
  }

  void concurrentBookingsAllCount()
  {
    constexpr int kThreads = 8;
    constexpr int kEach = 25;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        httplib::Client client("127.0.0.1", Port());
        for (int i = 0; i < kEach; ++i) {
          auto put = client.Put("/scannerlink/RACE/1100", R"({"Qty":1})", "application/json");
          if (!put || put->status != 200)
            ++failures;
          auto get = client.Get("/product?code=1100&embed=stock,barcode,reordercode");
          if (!get || get->status != 200)
            ++failures;
          if (t % 2 == 0) {
            auto bad = client.Put("/scannerlink/RACE/1100", "{broken", "application/json");
            if (!bad || bad->status != 400)
              ++failures;
          }
        }
      });
    for (std::thread &t : threads)
      t.join();
    QCOMPARE(failures.load(), 0);
    const Json list = Get("/scannerlink/RACE").Parsed();
    QCOMPARE(list["Items"][0]["Qty"].get<int>(), kThreads * kEach);
  }

  void databaseFileKeepsItsData()
  {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString db = dir.filePath(u"shop.db"_s);
    {
      TDevServerProcess server;
      QVERIFY(server.Start({u"--db"_s, db}));
      QCOMPARE(Send(server.Port(), "PUT", "/scannerlink/KEEP/1001", R"({"Qty":4})").Status, 200);
      QCOMPARE(server.Stop(), 0);
    }
    TDevServerProcess again;  // the demo data is not seeded twice, the booking is still there
    QVERIFY(again.Start({u"--db"_s, db}));
    QCOMPARE(Send(again.Port(), "PUT", "/scannerlink/KEEP/1001", R"({"Qty":1})").Body, std::string(R"({"Qty":5})"));
    QCOMPARE(Send(again.Port(), "GET", "/product?code=1001&embed=barcode").Parsed()["Barcode"].size(), std::size_t(2));
  }

  void largeSeed()
  {
    TDevServerProcess server;
    QVERIFY(server.Start({u"--seed-large"_s}));
    const TReply order = Send(server.Port(), "GET", "/purchaseorder/9001?embed=line");
    QCOMPARE(order.Status, 200);
    QCOMPARE(order.Parsed()["Line"].size(), std::size_t(10000));
    const TReply list = Send(server.Port(), "GET", "/picking/9002?embed=line");
    QCOMPARE(list.Parsed()["Response"]["Line"].size(), std::size_t(10000));
    QCOMPARE(Send(server.Port(), "GET", "/product?code=110000").Status, 200);
  }

  // --delay-ms holds every answer back, and stopping does not wait for the
  // rest of a delay.
  void delayedAnswers()
  {
    TDevServerProcess server;
    QVERIFY(server.Start({u"--delay-ms"_s, u"400"_s}));
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(Send(server.Port(), "GET", "/product?code=1001").Status, 200);
    QVERIFY2(clock.elapsed() >= 400, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(server.Stop(), 0);
  }

  void cleanupTestCase() { QCOMPARE(fServer.Stop(), 0); }
};

QTEST_GUILESS_MAIN(TDevServerTest)
#include "tst_devserver.moc"
