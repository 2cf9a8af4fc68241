// The app's own server client against the real development server, for every
// mobile operation in each of the three authentication modes.

#include "devserverprocess.h"

#include "web/httpexception.h"
#include "web/httpnotfoundexception.h"
#include "web/webclient.h"
#include "web/webclientengine.h"
#include "web/webmobileclient.h"
#include "web/webrecords.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(TAuthenticationType)

namespace {

TCurrency Units(const char *text)
{
  return TCurrency::FromJsonNumber(text);
}

// The message of what the call raised, or "" when it succeeded.
QString Failure(const std::function<void()> &call, int *status = nullptr)
{
  try {
    call();
  } catch (const EHTTPException &e) {
    if (status)
      *status = e.StatusCode();
    return QString::fromUtf8(e.what());
  } catch (const std::exception &e) {
    if (status)
      *status = 0;
    return QString::fromUtf8(e.what());
  }
  return {};
}

QStringList AuthArgs(const QString &mode)
{
  if (mode == u"none")
    return {};
  return {u"--auth"_s, mode, u"--user"_s, u"anna"_s, u"--password"_s, u"Pä55:word"_s};
}

// A token of its own from the development server, fetched beside the
// client's, to see when tokens have run out.
class TTokenProbe
{
public:
  explicit TTokenProbe(QString base) : fBase(std::move(base)) {}

  void Fetch()
  {
    fEngine.SetHeader("Authorization", "Basic " + QStringLiteral("anna:Pä55:word").toUtf8().toBase64());
    const THTTPResponse reply = fEngine.Execute("GET", fBase + u"/api/jwt"_s);
    QCOMPARE(reply.StatusCode, 200);
    fToken = QJsonDocument::fromJson(reply.Body).object().value(u"token"_s).toString().toUtf8();
    QVERIFY(!fToken.isEmpty());
  }

  // The server refuses the probe's token (it has run out).
  bool Refused()
  {
    fEngine.SetHeader("Authorization", "Bearer " + fToken);
    return fEngine.Execute("GET", fBase + u"/product?code=1001"_s).StatusCode == 401;
  }

private:
  QString fBase;
  QByteArray fToken;
  TWebClientEngine fEngine;
};

}  // namespace

class TDevServerE2ETest : public QObject
{
  Q_OBJECT

private slots:
  void everyOperation_data()
  {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<TAuthenticationType>("reached");
    QTest::addColumn<QString>("name");
    QTest::newRow("none") << u"none"_s << TAuthenticationType::atNone << u"None"_s;
    QTest::newRow("basic") << u"basic"_s << TAuthenticationType::atBasic << u"Basic"_s;
    QTest::newRow("jwt") << u"jwt"_s << TAuthenticationType::atJWT << u"Json Web Token"_s;
  }
  void everyOperation()
  {
    QFETCH(QString, mode);
    QFETCH(TAuthenticationType, reached);
    QFETCH(QString, name);
    TDevServerProcess server;
    QVERIFY(server.Start(AuthArgs(mode)));
    TWebMobileClient client(server.BaseURL(), u"anna"_s, u"Pä55:word"_s);

    // 1. Product lookup, by a barcode with leading zeros.
    auto product = client.GetProduct(u"0012345001079"_s);
    QVERIFY(product);
    QCOMPARE(client.Authentication(), reached);  // the client stepped up as far as needed
    QCOMPARE(product->PLUCode, 1001);
    QCOMPARE(product->StockCode, u"PN101"_s);
    QCOMPARE(product->Stock.size(), std::size_t(2));
    QVERIFY(product->BranchStockLevel(u"01"_s) > TCurrency());
    QVERIFY(product->Barcode.size() >= 2);
    QVERIFY(!product->ReorderCode.empty());
    QVERIFY(!client.GetProduct(u"NO SUCH CODE"_s));

    // 2. Scanner list: quantities add up.
    TWebScanItem item;
    item.Qty = Units("2.5");
    client.PutScannerLink(u"E2E"_s, u"1001"_s, item);
    client.PutScannerLink(u"E2E"_s, u"1001"_s, item);
    QVERIFY(client.GetJson(u"/scannerlink/E2E"_s, {}).contains(u"\"Qty\":5"_s));
    int status = 0;
    QCOMPARE(Failure([&] { client.PutScannerLink(u"E2E"_s, u"999999"_s, item); }, &status),
             u"HTTP Error 404 Not Found: No product has the PLU code 999999"_s);

    // 3. and 5. Purchase orders: fetch, deliver a line.
    auto order = client.GetPurchaseOrder(5002);
    QVERIFY(order);
    QCOMPARE(order->Lines.size(), std::size_t(6));
    QCOMPARE(order->Lines[0].PackQty, TCurrency::FromInt(12));
    client.DeliverPurchaseOrderLine(5002, order->Lines[1], Units("1.5"));
    order = client.GetPurchaseOrder(5002);
    QCOMPARE(order->Lines[1].Delivery, Units("1.5"));
    QVERIFY(client.GetPurchaseOrder(5003)->Lines.empty());
    QVERIFY(!client.GetPurchaseOrder(5999));
    TWebPurchaseOrderLine missing;
    missing.Count = 42;
    QCOMPARE(Failure([&] { client.DeliverPurchaseOrderLine(5002, missing, Units("1")); }, &status),
             u"HTTP Error 404 Not Found: Purchase order 5002 has no line 42"_s);

    // 4. New barcode; one already used by another product is refused.
    client.PostBarcode(u"2000000000091"_s, 1005);
    QCOMPARE(client.GetProduct(u"2000000000091"_s)->PLUCode, 1005);
    QCOMPARE(Failure([&] { client.PostBarcode(u"2000000000091"_s, 1006); }, &status),
             u"HTTP Error 409 Conflict: The barcode 2000000000091 already belongs to product 1005"_s);
    QCOMPARE(status, 409);

    // 6. and 7. Picking lists: fetch, record picks, refusals with the server's message.
    auto list = client.GetPickingList(7001);
    QVERIFY(list);
    QCOMPARE(list->Lines.size(), std::size_t(4));
    QCOMPARE(list->Lines[0].PLUCode, 1002);
    client.DeliverPickingListLine(7001, 1002, Units("2"), u"A01-01"_s);
    QCOMPARE(client.GetPickingList(7001)->Lines[0].Picked, Units("2"));
    QCOMPARE(Failure([&] { client.DeliverPickingListLine(7001, 1003, Units("1"), u"A01-01"_s); }),
             u"Product 1003 is not on picking list 7001"_s);
    QCOMPARE(Failure([&] { client.DeliverPickingListLine(7001, 1002, Units("1"), u"A09-01"_s); }),
             u"Location A09-01 does not exist"_s);
    QVERIFY(!client.GetPickingList(7999));

    // 8. Stock locations: a booking adds, going below zero is refused.
    client.PutStockLocation(1001, Units("3"), u"F08-04"_s);
    client.PutStockLocation(1001, Units("-1"), u"F08-04"_s);
    QVERIFY(client.GetJson(u"/stocklocation"_s, {TURLParam(u"plucode"_s, u"1001"_s)})
              .contains(u"{\"Location\":\"F08-04\",\"PLUCode\":1001,\"Quantity\":2}"_s));
    QCOMPARE(Failure([&] { client.PutStockLocation(1001, Units("-5"), u"F08-04"_s); }, &status),
             u"HTTP Error 409 Conflict: Location F08-04 holds 2 of product 1001: cannot take away 5"_s);

    // 9. to 11. Label requests: add up, read back, clear.
    client.PostLabelPrint(u"E2E"_s, 1001, 3, Units("1.99"));
    client.PostLabelPrint(u"E2E"_s, 1001, 2, TCurrency());
    auto label = client.GetLabelPrint(u"E2E"_s, 1001);
    QVERIFY(label);
    QCOMPARE(label->Quantity, 5);
    QCOMPARE(label->Price, Units("1.99"));
    client.DeleteLabelPrints(u"E2E"_s);
    QVERIFY(!client.GetLabelPrint(u"E2E"_s, 1001));

    // The server description names the mode.
    const TSystemInfo *info = client.GetSystemInfo();
    QVERIFY(info);
    QCOMPARE(info->Authentication, name);
    QCOMPARE(client.Authentication(), reached);
  }

  void wrongPassword_data()
  {
    QTest::addColumn<QString>("mode");
    QTest::newRow("basic") << u"basic"_s;
    QTest::newRow("jwt") << u"jwt"_s;
  }
  void wrongPassword()
  {
    QFETCH(QString, mode);
    TDevServerProcess server;
    QVERIFY(server.Start(AuthArgs(mode)));
    TWebMobileClient client(server.BaseURL(), u"anna"_s, u"guess"_s);
    int status = 0;
    // Refused at every step, the token request included.
    QCOMPARE(Failure([&] { client.GetProduct(u"1001"_s); }, &status),
             u"HTTP Error 401 Unauthorized: Wrong user name or password"_s);
    QCOMPARE(status, 401);
  }

  // Tokens that run out after a second: the client fetches a new one and
  // sends the refused request again, a booking included, which is booked once.
  void expiredTokenIsRenewed()
  {
    TDevServerProcess server;
    QVERIFY(server.Start(AuthArgs(u"jwt"_s) + QStringList{u"--token-lifetime"_s, u"1"_s}));
    TWebMobileClient client(server.BaseURL(), u"anna"_s, u"Pä55:word"_s);
    QVERIFY(client.GetProduct(u"1001"_s));
    QCOMPARE(client.Authentication(), TAuthenticationType::atJWT);

    TTokenProbe probe(server.BaseURL());
    probe.Fetch();  // fetched after the client's: refused means the client's ran out
    QTRY_VERIFY_WITH_TIMEOUT(probe.Refused(), 20000);
    QVERIFY(client.GetProduct(u"1001"_s));

    probe.Fetch();
    QTRY_VERIFY_WITH_TIMEOUT(probe.Refused(), 20000);
    TWebScanItem item;
    item.Qty = Units("2.5");
    client.PutScannerLink(u"RENEW"_s, u"1001"_s, item);
    QVERIFY(client.GetJson(u"/scannerlink/RENEW"_s, {}).contains(u"\"Qty\":2.5"_s));
  }
};

QTEST_GUILESS_MAIN(TDevServerE2ETest)
#include "tst_devserver_e2e.moc"
