#include "faultserver.h"
#include "recordingserver.h"

#include "web/ejsonerror.h"
#include "web/eloginfailed.h"
#include "web/httpexception.h"
#include "web/httpnotfoundexception.h"
#include "web/systeminfo.h"
#include "web/urlparam.h"
#include "web/webclient.h"
#include "web/webclienterror.h"
#include "web/webclientengine.h"
#include "web/webscanitem.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <httplib.h>

#include <curl/curl.h>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;
using TReply = TRecordingServer::TReply;
using TRequest = TRecordingServer::TRequest;

Q_DECLARE_METATYPE(TRecordingServer::TReply)
Q_DECLARE_METATYPE(TFaultServer::TFault)
Q_DECLARE_METATYPE(TWebClientErrorKind)
Q_DECLARE_METATYPE(TURLParams)

namespace {

// How a call ended: "ok", "notfound", "http", "engine", "json" or "error".
struct TOutcome
{
  QString Kind;
  int Code = 0;
  QString Message;
  // "engine" only: the kind the engine gave its failure, and whether the
  // request may have left.
  TWebClientErrorKind ErrorKind = TWebClientErrorKind::Other;
  bool MayHaveLeft = false;
};

TOutcome Run(const std::function<void()> &call)
{
  const auto text = [](const std::exception &e) { return QString::fromUtf8(e.what()); };
  try {
    call();
    return {u"ok"_s, 0, {}};
  } catch (const EHTTPNotFoundException &e) {
    return {u"notfound"_s, e.StatusCode(), text(e)};
  } catch (const EHTTPException &e) {
    return {u"http"_s, e.StatusCode(), text(e)};
  } catch (const EWebClientError &e) {
    return {u"engine"_s, e.EngineCode(), text(e), e.Kind(), e.RequestMayHaveLeft()};
  } catch (const EJsonError &e) {
    return {u"json"_s, 0, text(e)};
  } catch (const std::exception &e) {
    return {u"error"_s, 0, text(e)};
  }
}

const QString kUser = u"scanner"_s;
const QString kPassword = u"s3cret-pässword"_s;

QByteArray BasicHeader(const QString &user, const QString &password)
{
  return "Basic " + (user + u':' + password).toUtf8().toBase64();
}

// A server that wants Basic credentials (mode "basic") or a bearer token
// (mode "jwt", token "tok-1" handed out by /api/jwt against Basic).
TRecordingServer::THandler AuthServer(const QString &mode, const QByteArray &reply = "{}")
{
  return [mode, reply](const TRequest &r) {
    const QByteArray auth = r.Header("Authorization");
    const QByteArray basic = BasicHeader(kUser, kPassword);
    if (mode == u"jwt"_s && r.Path == "/api/jwt")
      return auth == basic ? TRecordingServer::Json(R"({"token":"tok-1"})") : TRecordingServer::Status(401);
    const QByteArray wanted = mode == u"basic"_s ? basic : QByteArray("Bearer tok-1");
    return auth == wanted ? TRecordingServer::Json(reply) : TRecordingServer::Status(401);
  };
}

// A token server whose tokens run out: every GET /api/jwt with the right
// Basic credentials hands out the next token ("tok-1", "tok-2", ...), and a
// request is accepted only with the newest one. Expire() makes the newest one
// run out too; RefuseTokens() stops handing out new ones.
class TExpiringTokens
{
public:
  explicit TExpiringTokens(TRecordingServer &server) : fState(std::make_shared<TState>())
  {
    server.SetHandler([state = fState](const TRequest &r) {
      const std::lock_guard lock(state->Mutex);
      const QByteArray auth = r.Header("Authorization");
      if (r.Path == "/api/jwt") {
        if (auth != BasicHeader(kUser, kPassword) || state->Refuse)
          return TRecordingServer::Status(401);
        state->Valid = "tok-" + QByteArray::number(++state->Issued);
        return TRecordingServer::Json(R"({"token":")" + state->Valid + R"("})");
      }
      if (state->Valid.isEmpty() || auth != "Bearer " + state->Valid)
        return TRecordingServer::Status(401);
      return TRecordingServer::Json("{}");
    });
  }
  void Expire()
  {
    const std::lock_guard lock(fState->Mutex);
    fState->Valid.clear();
  }
  void RefuseTokens()
  {
    const std::lock_guard lock(fState->Mutex);
    fState->Refuse = true;
  }

private:
  struct TState
  {
    std::mutex Mutex;
    QByteArray Valid;
    int Issued = 0;
    bool Refuse = false;
  };
  std::shared_ptr<TState> fState;
};

// A token endpoint's reply handing out `token`.
TReply TokenReply(const QByteArray &token)
{
  return TRecordingServer::Json("{\"token\":\"" + token + "\"}");
}

// Every request's bearer token ("-" for none, "Basic" for Basic).
QStringList Tokens(const TRecordingServer &server)
{
  QStringList out;
  for (const TRequest &r : server.Requests()) {
    const QByteArray auth = r.Header("Authorization");
    out << QString::fromUtf8(auth.isNull()                  ? QByteArray("-")
                               : auth.startsWith("Bearer ") ? auth.mid(7)
                                                            : auth.split(' ').first());
  }
  return out;
}

QStringList Trace(const TRecordingServer &server)
{
  QStringList out;
  for (const TRequest &r : server.Requests()) {
    const QByteArray auth = r.Header("Authorization");
    out << QString::fromUtf8(r.Method + ' ' + r.Target + ' ' +
                             (auth.isNull() ? QByteArray("-") : auth.split(' ').first()));
  }
  return out;
}

TWebClientTimeouts Quick(int ms)
{
  return {ms, ms, ms};
}

}  // namespace

class TWebClientTest : public QObject
{
  Q_OBJECT

private slots:
  // --- URL building --------------------------------------------------------

  void normalisesTheAddress_data()
  {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");
    QTest::newRow("scheme and host") << u"http://host"_s << u"http://host:8080"_s;
    QTest::newRow("https") << u"https://server"_s << u"https://server:8080"_s;
    QTest::newRow("with port") << u"http://host:8081"_s << u"http://host:8081"_s;
    // Without a scheme: http://, as everywhere the address is read.
    QTest::newRow("no scheme") << u"host"_s << u"http://host:8080"_s;
    QTest::newRow("no scheme, a port") << u"127.0.0.1:41447"_s << u"http://127.0.0.1:41447"_s;
    QTest::newRow("no scheme, a path") << u"backoffice/tarnwick"_s << u"http://backoffice:8080/tarnwick"_s;
    QTest::newRow("blanks around") << u" https://server:81 "_s << u"https://server:81"_s;
    QTest::newRow("IPv6") << u"http://[::1]"_s << u"http://[::1]:8080"_s;
    QTest::newRow("IPv6 with port") << u"http://[::1]:81/x"_s << u"http://[::1]:81/x"_s;
    QTest::newRow("user information") << u"http://a:b@host"_s << u"http://a:b@host:8080"_s;
    QTest::newRow("query") << u"http://host?x=1"_s << u"http://host:8080?x=1"_s;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("host and slash") << u"http://host/"_s << u"http://host:8080/"_s;
    QTest::newRow("host and path") << u"http://host/api"_s << u"http://host:8080/api"_s;
    QTest::newRow("port and slash") << u"http://host:81/"_s << u"http://host:81/"_s;
  }
  void normalisesTheAddress()
  {
    QFETCH(QString, address);
    QFETCH(QString, expected);
    QCOMPARE(TWebClient::NormaliseAddress(address), expected);
    QCOMPARE(TWebClient(address, {}, {}).Address(), expected);
  }

  void joinsPaths_data()
  {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << u"http://h:1"_s << u"/product"_s << u"http://h:1/product"_s;
    QTest::newRow("base with slash") << u"http://h:1/"_s << u"/product"_s << u"http://h:1/product"_s;
    QTest::newRow("no leading slash") << u"http://h:1"_s << u"product"_s << u"http://h:1/product"_s;
    QTest::newRow("trailing slash dropped") << u"http://h:1"_s << u"/a/b/"_s << u"http://h:1/a/b"_s;
    QTest::newRow("empty base") << QString() << u"/x/y"_s << u"/x/y"_s;
    QTest::newRow("question mark") << u"http://h:1"_s << u"/a?b"_s << u"http://h:1/a%3Fb"_s;
    QTest::newRow("blank") << u"http://h:1"_s << u"/a b"_s << u"http://h:1/a%20b"_s;
    QTest::newRow("reserved") << u"b"_s << u"/\"#<>\\^{|}`"_s << u"b/%22%23%3C%3E%5C%5E%7B%7C%7D%60"_s;
    QTest::newRow("kept") << u"b"_s << u"/a-b_c.d~e!$&'()*+,;=:@[]"_s << u"b/a-b_c.d~e!$&'()*+,;=:@[]"_s;
    QTest::newRow("escape kept") << u"b"_s << u"/%41%2f"_s << u"b/%41%2f"_s;
    QTest::newRow("lone percent") << u"b"_s << u"/%4g%"_s << u"b/%254g%25"_s;
    QTest::newRow("utf-8") << u"b"_s << u"/caf\u00e9"_s << u"b/caf%C3%A9"_s;
    QTest::newRow("control") << u"b"_s << u"/a\tb\x7f"_s << u"b/a%09b%7F"_s;
    QTest::newRow("root only") << u"http://h:1"_s << u"/"_s << u"http://h:1"_s;
  }
  void joinsPaths()
  {
    QFETCH(QString, base);
    QFETCH(QString, resource);
    QFETCH(QString, expected);
    QCOMPARE(TWebClient::JoinPath(base, resource), expected);
  }

  void buildsQueries_data()
  {
    QTest::addColumn<TURLParams>("params");
    QTest::addColumn<QString>("expected");
    QTest::newRow("blank and list") << TURLParams{{u"code"_s, u"A B"_s}, {u"embed"_s, u"stock,barcode,reordercode"_s}}
                                    << u"?code=A%20B&embed=stock,barcode,reordercode"_s;
    QTest::newRow("ampersand") << TURLParams{{u"code"_s, u"1&2"_s}} << u"?code=1%262"_s;
    QTest::newRow("empty value skipped") << TURLParams{{u"code"_s, QString()}, {u"embed"_s, u"line"_s}}
                                         << u"?embed=line"_s;
    QTest::newRow("all empty") << TURLParams{{u"code"_s, QString()}} << QString();
    QTest::newRow("no params") << TURLParams{} << QString();
    QTest::newRow("reserved") << TURLParams{{u"k="_s, u"\"#%&'+<=>"_s}} << u"?k%3D=%22%23%25%26%27%2B%3C%3D%3E"_s;
    QTest::newRow("kept") << TURLParams{{u"q"_s, u"a/b?c:d@e"_s}} << u"?q=a/b?c:d@e"_s;
    QTest::newRow("utf-8") << TURLParams{{u"q"_s, u"\u00fc\u20ac"_s}} << u"?q=%C3%BC%E2%82%AC"_s;
    QTest::newRow("order kept") << TURLParams{{u"b"_s, u"2"_s}, {u"a"_s, u"1"_s}} << u"?b=2&a=1"_s;
  }
  void buildsQueries()
  {
    QFETCH(TURLParams, params);
    QFETCH(QString, expected);
    QCOMPARE(TWebClient::BuildQuery(params), expected);
  }

  void buildsURLsOnTheServerAddress()
  {
    const TWebClient client(u"http://host/"_s, {}, {});
    QCOMPARE(client.BuildURL(u"/product"_s, {{u"code"_s, u"ABC"_s}}), u"http://host:8080/product?code=ABC"_s);
  }

  void makesParametersFromValues()
  {
    QCOMPARE(TURLParam(u"n"_s, std::int64_t(-5)).Value, u"-5"_s);
    QCOMPARE(TURLParam(u"n"_s, std::int64_t(9007199254740993)).Value, u"9007199254740993"_s);
    const QDateTime local(QDate(2024, 3, 5), QTime(7, 8, 9, 12), QTimeZone(7200));
    QCOMPARE(TURLParam(u"t"_s, local).Value, u"2024-03-05T07:08:09.012Z"_s);
    const QDateTime utc(QDate(987, 12, 31), QTime(23, 59, 59, 999), QTimeZone::utc());
    QCOMPARE(TURLParam(u"t"_s, utc).Value, u"0987-12-31T23:59:59.999Z"_s);
  }

  void namesAuthenticationTypes_data()
  {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("expected");  // -1: invalid
    QTest::newRow("none") << u"None"_s << int(TAuthenticationType::atNone);
    QTest::newRow("basic") << u"Basic"_s << int(TAuthenticationType::atBasic);
    QTest::newRow("jwt") << u"Json Web Token"_s << int(TAuthenticationType::atJWT);
    QTest::newRow("lower case") << u"basic"_s << -1;
    QTest::newRow("padded") << u"Basic "_s << -1;
    QTest::newRow("empty") << QString() << -1;
  }
  void namesAuthenticationTypes()
  {
    QFETCH(QString, name);
    QFETCH(int, expected);
    if (expected < 0) {
      const TOutcome out = Run([&] { StrToAuthenticationType(name); });
      QCOMPARE(out.Message, u"Invalid Authentication Type"_s);
    } else {
      QCOMPARE(int(StrToAuthenticationType(name)), expected);
      QCOMPARE(AuthenticationTypeName(TAuthenticationType(expected)), name);
    }
  }

  // --- Headers and verbs ---------------------------------------------------

  void sendsTheHeadersOfEachOperation_data()
  {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("accept");
    QTest::addColumn<QByteArray>("contentType");  // null: not sent
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("Get") << u"Get"_s << QByteArray("GET") << QByteArray("/api/system?x=1")
                         << QByteArray("application/json") << QByteArray() << QByteArray();
    QTest::newRow("GetJson") << u"GetJson"_s << QByteArray("GET") << QByteArray("/r?x=1")
                             << QByteArray("application/json") << QByteArray("application/json") << QByteArray();
    QTest::newRow("Post") << u"Post"_s << QByteArray("POST") << QByteArray("/r?x=1") << QByteArray("*/*")
                          << QByteArray("application/json") << QByteArray(R"({"Qty":2.5})");
    QTest::newRow("Post receiving") << u"PostReceive"_s << QByteArray("POST") << QByteArray("/r?x=1")
                                    << QByteArray("application/json") << QByteArray("application/json")
                                    << QByteArray(R"({"Qty":2.5})");
    QTest::newRow("PostJson") << u"PostJson"_s << QByteArray("POST") << QByteArray("/r?x=1") << QByteArray("*/*")
                              << QByteArray("application/json") << QByteArray("[\"\xc3\xa9\"]");
    QTest::newRow("Put") << u"Put"_s << QByteArray("PUT") << QByteArray("/r?x=1") << QByteArray("*/*")
                         << QByteArray("application/json") << QByteArray(R"({"Qty":2.5})");
    QTest::newRow("PutJson") << u"PutJson"_s << QByteArray("PUT") << QByteArray("/r?x=1") << QByteArray("*/*")
                             << QByteArray("application/json") << QByteArray("{}");
    QTest::newRow("Delete") << u"Delete"_s << QByteArray("DELETE") << QByteArray("/r?x=1") << QByteArray("*/*")
                            << QByteArray() << QByteArray();
    QTest::newRow("SendEvent") << u"SendEvent"_s << QByteArray("POST") << QByteArray("/event") << QByteArray("*/*")
                               << QByteArray("application/json") << QByteArray(R"({"Qty":2.5})");
  }
  void sendsTheHeadersOfEachOperation()
  {
    QFETCH(QString, operation);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, accept);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);

    TRecordingServer server;
    server.SetHandler([](const TRequest &) { return TRecordingServer::Json(R"({"Qty":1})"); });
    TWebClient client(server.BaseURL(), kUser, kPassword);
    // A POST first, so that headers left over from it would show.
    client.PostJson(u"/warmup"_s, {}, u"{}"_s);
    server.ClearRequests();

    const TURLParams params{{u"x"_s, u"1"_s}};
    TWebScanItem item;
    item.Qty = TCurrency::FromScaled(25000);
    TWebScanItem received;
    TSystemInfo info;
    if (operation == u"Get"_s)
      QVERIFY(client.Get(u"/api/system"_s, params, info));
    else if (operation == u"GetJson"_s)
      QCOMPARE(client.GetJson(u"/r"_s, params), u"{\"Qty\":1}"_s);
    else if (operation == u"Post"_s)
      client.Post(u"/r"_s, params, item);
    else if (operation == u"PostReceive"_s) {
      client.Post(u"/r"_s, params, item, received);
      QCOMPARE(received.Qty, TCurrency::FromInt(1));
    } else if (operation == u"PostJson"_s)
      client.PostJson(u"/r"_s, params, u"[\"\u00e9\"]"_s);
    else if (operation == u"Put"_s)
      client.Put(u"/r"_s, params, item);
    else if (operation == u"PutJson"_s)
      client.PutJson(u"/r"_s, params, u"{}"_s);
    else if (operation == u"Delete"_s)
      client.Delete(u"/r"_s, params);
    else if (operation == u"SendEvent"_s)
      client.SendEvent(u"/event"_s, item);

    QCOMPARE(server.RequestCount(), 1);
    const TRequest r = server.LastRequest();
    QCOMPARE(r.Method, method);
    QCOMPARE(r.Target, target);
    QCOMPARE(r.Header("Accept"), accept);
    QCOMPARE(r.Header("Content-Type"), contentType);
    QCOMPARE(r.Body, body);
    QCOMPARE(r.Header("ObjectClass"), operation == u"SendEvent"_s ? QByteArray("Web.TWebScanItem") : QByteArray());
    QVERIFY(!r.HasHeader("Authorization"));

    // The event header is not left behind for the next request.
    client.Delete(u"/after"_s, {});
    QVERIFY(!server.LastRequest().HasHeader("ObjectClass"));
  }

  void sendsEventsWithTheGivenObjectClass()
  {
    TRecordingServer server;
    server.SetDefaultReply(TRecordingServer::Status(200));
    TWebClient client(server.BaseURL(), kUser, kPassword);
    client.SendEvent(u"/event"_s, u"Shop.TSale"_s, u"{\"a\":1}"_s);
    const TRequest r = server.LastRequest();
    QCOMPARE(r.Target, QByteArray("/event"));
    QCOMPARE(r.Header("ObjectClass"), QByteArray("Shop.TSale"));
    QCOMPARE(r.Body, QByteArray("{\"a\":1}"));
  }

  // --- Status codes --------------------------------------------------------

  void mapsStatusCodes_data()
  {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("200") << 200 << u"ok"_s << QString();
    QTest::newRow("201") << 201 << u"http"_s << u"HTTP Error 201 Created"_s;
    QTest::newRow("204") << 204 << u"http"_s << u"HTTP Error 204 No Content"_s;
    QTest::newRow("301 not followed") << 301 << u"http"_s << u"HTTP Error 301 Moved Permanently"_s;
    QTest::newRow("400") << 400 << u"http"_s << u"HTTP Error 400 Bad Request"_s;
    QTest::newRow("403") << 403 << u"http"_s << u"HTTP Error 403 Forbidden"_s;
    QTest::newRow("404") << 404 << u"notfound"_s << u"HTTP Error 404 Not Found"_s;
    QTest::newRow("500") << 500 << u"http"_s << u"HTTP Error 500 Internal Server Error"_s;
    QTest::newRow("503") << 503 << u"http"_s << u"HTTP Error 503 Service Unavailable"_s;
  }
  void mapsStatusCodes()
  {
    QFETCH(int, status);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    TRecordingServer server;
    // A 204 reply carries no body.
    TReply reply = TRecordingServer::Json(status == 204 ? "" : "{}", status);
    if (status == 301)
      reply.Headers.append(qMakePair(QByteArray("Location"), QByteArray("/elsewhere")));
    server.SetDefaultReply(reply);
    TWebClient client(server.BaseURL(), kUser, kPassword);
    for (const QString &op : {u"GetJson"_s, u"PutJson"_s, u"Delete"_s}) {
      const TOutcome out = Run([&] {
        if (op == u"GetJson"_s)
          client.GetJson(u"/r"_s, {});
        else if (op == u"PutJson"_s)
          client.PutJson(u"/r"_s, {}, u"{}"_s);
        else
          client.Delete(u"/r"_s, {});
      });
      QCOMPARE(out.Kind, kind);
      QCOMPARE(out.Message, message);
      if (kind != u"ok"_s)
        QCOMPARE(out.Code, status);
    }
    QCOMPARE(server.RequestCount(), 3);  // no retries, no redirects
  }

  void getOnNotFoundLeavesTheTargetAlone()
  {
    TRecordingServer server;  // answers 404
    TWebClient client(server.BaseURL(), kUser, kPassword);
    TSystemInfo info;
    info.Name = u"kept"_s;
    QVERIFY(!client.Get(u"/api/system"_s, {}, info));
    QCOMPARE(info.Name, u"kept"_s);
    const TOutcome out = Run([&] { client.GetJson(u"/api/system"_s, {}); });
    QCOMPARE(out.Kind, u"notfound"_s);
  }

  void readsRepliesAsUtf8()
  {
    TRecordingServer server;
    server.SetDefaultReply(TRecordingServer::Json("{\"Name\":\"Caf\xc3\xa9 \xe2\x82\xac\"}"));
    TWebClient client(server.BaseURL(), kUser, kPassword);
    TSystemInfo info;
    QVERIFY(client.Get(u"/api/system"_s, {}, info));
    QCOMPARE(info.Name, u"Caf\u00e9 \u20ac"_s);
    QCOMPARE(client.GetJson(u"/x"_s, {}), u"{\"Name\":\"Caf\u00e9 \u20ac\"}"_s);
  }

  // --- Authentication ------------------------------------------------------

  void stepsUpToBasic()
  {
    TRecordingServer server;
    server.SetHandler(AuthServer(u"basic"_s));
    TWebClient client(server.BaseURL(), kUser, kPassword);
    TWebScanItem item;
    item.Qty = TCurrency::FromInt(3);
    client.Put(u"/r"_s, {}, item);
    QCOMPARE(Trace(server), (QStringList{u"PUT /r -"_s, u"PUT /r Basic"_s}));
    const QList<TRequest> first = server.Requests();
    QCOMPARE(first[1].Header("Authorization"), BasicHeader(kUser, kPassword));
    QCOMPARE(first[0].Body, first[1].Body);  // the retry sends the same body
    QCOMPARE(client.Authentication(), TAuthenticationType::atBasic);

    server.ClearRequests();
    client.GetJson(u"/s"_s, {});
    QCOMPARE(Trace(server), (QStringList{u"GET /s Basic"_s}));
  }

  void stepsUpToAToken()
  {
    TRecordingServer server;
    server.SetHandler(AuthServer(u"jwt"_s));
    TWebClient client(server.BaseURL(), kUser, kPassword);
    client.GetJson(u"/r"_s, {});
    QCOMPARE(Trace(server),
             (QStringList{u"GET /r -"_s, u"GET /r Basic"_s, u"GET /api/jwt Basic"_s, u"GET /r Bearer"_s}));
    QCOMPARE(server.LastRequest().Header("Authorization"), QByteArray("Bearer tok-1"));
    QCOMPARE(client.Authentication(), TAuthenticationType::atJWT);

    server.ClearRequests();
    client.Delete(u"/d"_s, {});
    client.GetJson(u"/r"_s, {});
    QCOMPARE(Trace(server), (QStringList{u"DELETE /d Bearer"_s, u"GET /r Bearer"_s}));
  }

  // A token that has run out is renewed once and the refused request sent
  // again, with the same body: the server refused it before acting on it.
  void renewsATokenThatRanOut_data()
  {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QByteArray>("method");
    QTest::newRow("GetJson") << u"GetJson"_s << QByteArray("GET");
    QTest::newRow("Put") << u"Put"_s << QByteArray("PUT");
    QTest::newRow("PostJson") << u"PostJson"_s << QByteArray("POST");
    QTest::newRow("Delete") << u"Delete"_s << QByteArray("DELETE");
    QTest::newRow("SendEvent") << u"SendEvent"_s << QByteArray("POST");
  }
  void renewsATokenThatRanOut()
  {
    QFETCH(QString, operation);
    QFETCH(QByteArray, method);
    TRecordingServer server;
    TExpiringTokens tokens(server);
    TWebClient client(server.BaseURL(), kUser, kPassword);
    client.GetJson(u"/first"_s, {});
    QCOMPARE(Tokens(server), (QStringList{u"-"_s, u"Basic"_s, u"Basic"_s, u"tok-1"_s}));

    tokens.Expire();
    server.ClearRequests();
    TWebScanItem item;
    item.Qty = TCurrency::FromInt(3);
    if (operation == u"GetJson"_s)
      client.GetJson(u"/r"_s, {});
    else if (operation == u"Put"_s)
      client.Put(u"/r"_s, {}, item);
    else if (operation == u"PostJson"_s)
      client.PostJson(u"/r"_s, {}, u"{\"Qty\":3}"_s);
    else if (operation == u"Delete"_s)
      client.Delete(u"/r"_s, {});
    else if (operation == u"SendEvent"_s)
      client.SendEvent(u"/r"_s, item);

    // The request with the old token, the new token, the same request again.
    const QList<TRequest> sent = server.Requests();
    QCOMPARE(sent.size(), 3);
    QCOMPARE(sent[0].Method + ' ' + sent[0].Target, method + " /r");
    QCOMPARE(sent[1].Method + ' ' + sent[1].Target, QByteArray("GET /api/jwt"));
    QCOMPARE(sent[2].Method + ' ' + sent[2].Target, method + " /r");
    QCOMPARE(Tokens(server), (QStringList{u"tok-1"_s, u"Basic"_s, u"tok-2"_s}));
    QCOMPARE(sent[2].Body, sent[0].Body);
    QCOMPARE(sent[2].Header("Content-Type"), sent[0].Header("Content-Type"));
    QCOMPARE(sent[2].Header("ObjectClass"), sent[0].Header("ObjectClass"));
    QCOMPARE(client.Authentication(), TAuthenticationType::atJWT);
    QCOMPARE(client.Timeouts(), client.DefaultTimeouts());

    // The new token is kept.
    server.ClearRequests();
    client.GetJson(u"/r"_s, {});
    QCOMPARE(Tokens(server), (QStringList{u"tok-2"_s}));
  }

  // One renewal per request: a 401 for a request sent with a token just
  // fetched is the error, and so is a refused token request. Either way the
  // request is not sent a third time.
  void failsWhenTheRenewalDoesNotHelp_data()
  {
    QTest::addColumn<bool>("refuseTokens");
    QTest::addColumn<QStringList>("tokens");
    QTest::addColumn<bool>("loginFailed");
    QTest::newRow("new token refused too") << false << QStringList{u"tok-1"_s, u"Basic"_s, u"tok-2"_s} << false;
    QTest::newRow("token request refused") << true << QStringList{u"tok-1"_s, u"Basic"_s} << true;
  }
  void failsWhenTheRenewalDoesNotHelp()
  {
    QFETCH(bool, refuseTokens);
    QFETCH(QStringList, tokens);
    QFETCH(bool, loginFailed);
    TRecordingServer server;
    TExpiringTokens expiring(server);
    TWebClient client(server.BaseURL(), kUser, kPassword);
    client.GetJson(u"/first"_s, {});
    if (refuseTokens) {
      expiring.RefuseTokens();
      expiring.Expire();
    } else {
      // Tokens are handed out but none is accepted any more.
      server.SetHandler([](const TRequest &r) {
        return r.Path == "/api/jwt" ? TRecordingServer::Json(R"({"token":"tok-2"})") : TRecordingServer::Status(401);
      });
    }
    server.ClearRequests();
    TWebScanItem item;
    bool markedAsLogin = false;
    const TOutcome out = Run([&] {
      try {
        client.Put(u"/r"_s, {}, item);
      } catch (const ILoginFailure &) {
        markedAsLogin = true;
        throw;
      }
    });
    QCOMPARE(out.Kind, u"http"_s);
    QCOMPARE(out.Code, 401);
    QCOMPARE(out.Message, u"HTTP Error 401 Unauthorized"_s);
    QCOMPARE(markedAsLogin, loginFailed);
    QCOMPARE(Tokens(server), tokens);
  }

  // The request that finds out that the server wants a token fetches one;
  // when that fresh token is refused there is no second one.
  void noRenewalForATokenJustFetched()
  {
    TRecordingServer server;
    server.SetHandler([](const TRequest &r) {
      return r.Path == "/api/jwt" ? TRecordingServer::Json(R"({"token":"tok-1"})") : TRecordingServer::Status(401);
    });
    TWebClient client(server.BaseURL(), kUser, kPassword);
    const TOutcome out = Run([&] { client.GetJson(u"/r"_s, {}); });
    QCOMPARE(out.Code, 401);
    QCOMPARE(Trace(server),
             (QStringList{u"GET /r -"_s, u"GET /r Basic"_s, u"GET /api/jwt Basic"_s, u"GET /r Bearer"_s}));
  }

  void reportsAFailedTokenRequest_data()
  {
    QTest::addColumn<TReply>("tokenReply");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("500") << TRecordingServer::Status(500) << u"http"_s << u"HTTP Error 500 Internal Server Error"_s;
    QTest::newRow("404 is not not-found")
      << TRecordingServer::Status(404) << u"http"_s << u"HTTP Error 404 Not Found"_s;
    QTest::newRow("401") << TRecordingServer::Status(401) << u"http"_s << u"HTTP Error 401 Unauthorized"_s;
    QTest::newRow("no token") << TRecordingServer::Json("{}") << u"error"_s << u"Value 'token' not found"_s;
    QTest::newRow("empty body") << TRecordingServer::Json("") << u"error"_s << u"Value 'token' not found"_s;
    QTest::newRow("not json") << TRecordingServer::Json("tok-1") << u"error"_s << u"Value 'token' not found"_s;
    QTest::newRow("truncated") << TRecordingServer::Json(R"({"token":"tok)") << u"error"_s
                               << u"Value 'token' not found"_s;
    QTest::newRow("array") << TRecordingServer::Json(R"(["token"])") << u"error"_s << u"Value 'token' not found"_s;
    QTest::newRow("number") << TRecordingServer::Json(R"({"token":5})") << u"error"_s
                            << u"Cannot convert JSON integer number value 'token' to text"_s;
    QTest::newRow("null") << TRecordingServer::Json(R"({"token":null})") << u"error"_s
                          << u"Cannot convert JSON null value 'token' to text"_s;
    // A token goes into the next request's header as it is: only a bearer
    // token (token68) of a sane length is taken.
    const QString invalid =
      u"The server's token is not a valid bearer token (it contains characters such a token cannot have)"_s;
    QTest::newRow("line break") << TRecordingServer::Json(R"({"token":"tok-1\r\nX-Injected: 1"})") << u"error"_s
                                << invalid;
    QTest::newRow("space") << TRecordingServer::Json(R"({"token":"tok 1"})") << u"error"_s << invalid;
    QTest::newRow("not ASCII") << TRecordingServer::Json(R"({"token":"t\u00f6k"})") << u"error"_s << invalid;
    QTest::newRow("padding inside") << TRecordingServer::Json(R"({"token":"ab=cd"})") << u"error"_s << invalid;
    QTest::newRow("only padding") << TRecordingServer::Json(R"({"token":"=="})") << u"error"_s << invalid;
    QTest::newRow("empty") << TRecordingServer::Json(R"({"token":""})") << u"error"_s
                           << u"The server's token is empty"_s;
    QTest::newRow("longer than 8 KiB") << TokenReply(QByteArray(8193, 'a')) << u"error"_s
                                       << u"The server's token is longer than 8192 characters"_s;
    QTest::newRow("15 MB") << TokenReply(QByteArray(15000000, 'a')) << u"error"_s
                           << u"The server's token is longer than 8192 characters"_s;
  }
  void reportsAFailedTokenRequest()
  {
    QFETCH(TReply, tokenReply);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    TRecordingServer server;
    server.SetHandler(AuthServer(u"jwt"_s));
    server.Enqueue("GET", "/api/jwt", tokenReply);
    TWebClient client(server.BaseURL(), kUser, kPassword);
    const TOutcome out = Run([&] { client.GetJson(u"/r"_s, {}); });
    QCOMPARE(out.Kind, kind);
    QCOMPARE(out.Message, message);
    QVERIFY(!out.Message.contains(kPassword));
    QCOMPARE(client.Authentication(), TAuthenticationType::atJWT);

    // The token is still missing, so the next request asks for it again.
    server.ClearRequests();
    client.GetJson(u"/r"_s, {});
    QCOMPARE(Trace(server), (QStringList{u"GET /api/jwt Basic"_s, u"GET /r Bearer"_s}));
  }

  // Every token68 form, up to 8 KiB, is sent exactly as handed out.
  void takesAnyBearerToken_data()
  {
    QTest::addColumn<QByteArray>("token");
    QTest::newRow("every character a token may have") << QByteArray("AZaz09-._~+/");
    QTest::newRow("padding") << QByteArray("abc==");
    QTest::newRow("8 KiB") << QByteArray(8192, 'x');
  }
  void takesAnyBearerToken()
  {
    QFETCH(QByteArray, token);
    TRecordingServer server;
    server.SetHandler([&](const TRequest &r) {
      if (r.Path == "/api/jwt")
        return TokenReply(token);
      return r.Header("Authorization") == "Bearer " + token ? TRecordingServer::Json("{}")
                                                            : TRecordingServer::Status(401);
    });
    TWebClient client(server.BaseURL(), kUser, kPassword);
    client.GetJson(u"/r"_s, {});
    QCOMPARE(server.LastRequest().Header("Authorization"), "Bearer " + token);
  }

  void sendsLongCredentialsOnOneLine()
  {
    const QString user(60, u'u');
    const QString password(60, u'p');
    TRecordingServer server;
    server.SetHandler([&](const TRequest &r) {
      return r.Header("Authorization") == BasicHeader(user, password) ? TRecordingServer::Json("{}")
                                                                      : TRecordingServer::Status(401);
    });
    TWebClient client(server.BaseURL(), user, password);
    client.GetJson(u"/r"_s, {});
    const QByteArray header = server.LastRequest().Header("Authorization");
    QVERIFY(header.size() > 6 + 76);
    QCOMPARE(header, BasicHeader(user, password));
    QVERIFY(!header.contains('\n') && !header.contains('\r'));
  }

  // --- Server description --------------------------------------------------

  void fetchesTheSystemInfoOnce()
  {
    TRecordingServer server;
    server.SetDefaultReply(TRecordingServer::Json(
      R"({"Application":"Tarnwick","Name":"Main","MaxRequestSize":1024,"Authentication":"Basic"})"));
    TWebClient client(server.BaseURL(), kUser, kPassword);
    const TSystemInfo *info = client.GetSystemInfo();
    QVERIFY(info);
    QCOMPARE(info->Application, u"Tarnwick"_s);
    QCOMPARE(info->MaxRequestSize, 1024);
    QCOMPARE(client.Authentication(), TAuthenticationType::atBasic);
    QCOMPARE(client.GetSystemInfo(), info);
    QCOMPARE(server.RequestCount(), 1);
    QCOMPARE(server.LastRequest().Target, QByteArray("/api/system"));
    // The named mode is used at once.
    client.GetJson(u"/r"_s, {});
    QCOMPARE(server.LastRequest().Header("Authorization"), BasicHeader(kUser, kPassword));
  }

  void asksAgainForAMissingSystemInfo_data()
  {
    QTest::addColumn<TReply>("reply");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("404") << TRecordingServer::Status(404) << u"ok"_s << QString();
    QTest::newRow("500") << TRecordingServer::Status(500) << u"http"_s << u"HTTP Error 500 Internal Server Error"_s;
    QTest::newRow("unknown mode") << TRecordingServer::Json(R"({"Authentication":"Kerberos"})") << u"error"_s
                                  << u"Invalid Authentication Type"_s;
    QTest::newRow("empty body") << TRecordingServer::Json("") << u"json"_s << u"Invalid body"_s;
  }
  void asksAgainForAMissingSystemInfo()
  {
    QFETCH(TReply, reply);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    TRecordingServer server;
    server.Enqueue("GET", "/api/system", reply);
    server.SetDefaultReply(TRecordingServer::Json(R"({"Authentication":"None"})"));
    TWebClient client(server.BaseURL(), kUser, kPassword);
    const TSystemInfo *info = nullptr;
    const TOutcome out = Run([&] { info = client.GetSystemInfo(); });
    QCOMPARE(out.Kind, kind);
    QCOMPARE(out.Message, message);
    QVERIFY(!info);
    QCOMPARE(client.Authentication(), TAuthenticationType::atNone);
    QVERIFY(client.GetSystemInfo());
    QCOMPARE(server.RequestCount(), 2);
  }

  // --- Engine failures, time-outs and bad replies ---------------------------

  void passesConnectionFailuresThrough()
  {
    int port = 0;
    {
      TRecordingServer gone;
      port = gone.Port();
    }
    TWebClient client(u"http://127.0.0.1:"_s + QString::number(port), kUser, kPassword);
    const TOutcome out = Run([&] { client.GetJson(u"/r"_s, {}); });
    QCOMPARE(out.Kind, u"engine"_s);
    QCOMPARE(out.Code, int(CURLE_COULDNT_CONNECT));
    QCOMPARE(out.ErrorKind, TWebClientErrorKind::Unreachable);
    QVERIFY2(out.Message.startsWith(u"Couldn't connect to server"_s), qPrintable(out.Message));
  }

  void refusesOtherSchemes_data()
  {
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("code");
    QTest::newRow("ftp") << u"ftp://127.0.0.1:1"_s << int(CURLE_UNSUPPORTED_PROTOCOL);
    QTest::newRow("file") << u"file:///etc/passwd"_s << -1;
  }
  void refusesOtherSchemes()
  {
    QFETCH(QString, address);
    QFETCH(int, code);
    TWebClient client(address, kUser, kPassword);
    const TOutcome out = Run([&] { client.GetJson(u"/"_s, {}); });
    QCOMPARE(out.Kind, u"engine"_s);
    if (code >= 0)
      QCOMPARE(out.Code, code);
  }

  void timesOutOnAServerThatNeverAnswers()
  {
    TRecordingServer server;
    TReply stall = TRecordingServer::Json("{}");
    stall.DelayMs = 60000;  // abandoned when the server stops
    server.SetDefaultReply(stall);
    TWebClient client(server.BaseURL(), kUser, kPassword, Quick(1000));
    QElapsedTimer timer;
    timer.start();
    const TOutcome out = Run([&] { client.GetJson(u"/r"_s, {}); });
    QCOMPARE(out.Kind, u"engine"_s);
    QCOMPARE(out.Code, int(CURLE_OPERATION_TIMEDOUT));
    QCOMPARE(out.ErrorKind, TWebClientErrorKind::TimedOut);
    QVERIFY2(timer.elapsed() < 20000, "the time-out did not end the exchange");
  }

  void sendEventUsesShortTimeoutsAndRestoresThem_data()
  {
    QTest::addColumn<TReply>("reply");
    QTest::addColumn<QString>("kind");
    QTest::newRow("success") << TRecordingServer::Status(200) << u"ok"_s;
    QTest::newRow("server error") << TRecordingServer::Status(500) << u"http"_s;
    TReply stall = TRecordingServer::Status(200);
    stall.DelayMs = 60000;
    QTest::newRow("stalled server") << stall << u"engine"_s;
  }
  void sendEventUsesShortTimeoutsAndRestoresThem()
  {
    QFETCH(TReply, reply);
    QFETCH(QString, kind);
    TRecordingServer server;
    server.SetDefaultReply(reply);
    const TWebClientTimeouts defaults{45000, 46000, 47000};
    TWebClient client(server.BaseURL(), kUser, kPassword, defaults);
    QCOMPARE(client.Timeouts(), defaults);
    const TOutcome out = Run([&] { client.SendEvent(u"/event"_s, u"C"_s, u"{}"_s); });
    QCOMPARE(out.Kind, kind);
    QCOMPARE(client.Timeouts(), defaults);
  }

  void survivesAConnectionClosedMidReply()
  {
    TRecordingServer server;
    TReply cut = TRecordingServer::Json(QByteArray(4000, 'x'));
    cut.CloseMidReply = true;
    server.Enqueue("GET", "/r", cut);
    server.SetDefaultReply(TRecordingServer::Json(R"({"ok":1})"));
    TWebClient client(server.BaseURL(), kUser, kPassword, Quick(5000));
    const TOutcome out = Run([&] { client.GetJson(u"/r"_s, {}); });
    QCOMPARE(out.Kind, u"engine"_s);
    QCOMPARE(out.Code, int(CURLE_PARTIAL_FILE));
    QCOMPARE(out.ErrorKind, TWebClientErrorKind::BrokeOff);
    // The client carries on with a new connection.
    QCOMPARE(client.GetJson(u"/r"_s, {}), u"{\"ok\":1}"_s);
  }

  void acceptsLargeRepliesUpToTheLimit()
  {
    TRecordingServer server;
    const QByteArray name(10 * 1024 * 1024, 'n');
    server.Enqueue("GET", "/api/system", TRecordingServer::Json(R"({"Name":")" + name + R"("})"));
    const QByteArray tooLarge(TWebClientEngine::kMaxReplyBytes + 1, ' ');
    server.Enqueue("GET", "/big", TRecordingServer::Json(tooLarge));
    server.SetDefaultReply(TRecordingServer::Json("{}"));
    TWebClient client(server.BaseURL(), kUser, kPassword);
    TSystemInfo info;
    QVERIFY(client.Get(u"/api/system"_s, {}, info));
    QCOMPARE(info.Name.size(), name.size());

    const TOutcome out = Run([&] { client.GetJson(u"/big"_s, {}); });
    QCOMPARE(out.Kind, u"engine"_s);
    QCOMPARE(out.Code, int(CURLE_WRITE_ERROR));
    QCOMPARE(out.ErrorKind, TWebClientErrorKind::TooLarge);
    QVERIFY2(out.Message.startsWith(u"The server's reply is larger than"_s), qPrintable(out.Message));
    QCOMPARE(client.GetJson(u"/small"_s, {}), u"{}"_s);
  }

  void recordingServerCountsRequestsInFlight()
  {
    TRecordingServer server;
    // The first request is held until the second has arrived, so both are in
    // flight together.
    server.SetHandler([&server](const TRequest &r) {
      if (r.Path == "/first")
        server.WaitForRequests(2);
      return TRecordingServer::Json("{}");
    });
    TWebClient first(server.BaseURL(), kUser, kPassword);
    TWebClient second(server.BaseURL(), kUser, kPassword);
    std::thread other([&] { first.GetJson(u"/first"_s, {}); });
    QVERIFY(server.WaitForRequests(1));
    second.GetJson(u"/second"_s, {});
    other.join();
    QCOMPARE(server.MaxConcurrency(), 2);
    QCOMPARE(server.RequestCount(), 2);
  }

  // Server certificates are verified: a self-signed one is refused.
  void refusesAnUntrustedCertificate()
  {
    const QString openssl = QStandardPaths::findExecutable(u"openssl"_s);
    if (openssl.isEmpty())
      QSKIP("no openssl tool to make a certificate");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString cert = dir.filePath(u"cert.pem"_s);
    const QString key = dir.filePath(u"key.pem"_s);
    QProcess make;
    make.start(openssl,
               {u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-keyout"_s, key, u"-out"_s, cert,
                u"-days"_s, u"1"_s, u"-subj"_s, u"/CN=127.0.0.1"_s, u"-addext"_s, u"subjectAltName=IP:127.0.0.1"_s});
    QVERIFY(make.waitForFinished(60000));
    QCOMPARE(make.exitCode(), 0);

    httplib::SSLServer server(cert.toLocal8Bit().constData(), key.toLocal8Bit().constData());
    QVERIFY(server.is_valid());
    server.Get(".*",
               [](const httplib::Request &, httplib::Response &res) { res.set_content("{}", "application/json"); });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    TWebClient client(u"https://127.0.0.1:"_s + QString::number(port), kUser, kPassword, Quick(5000));
    const TOutcome out = Run([&] { client.GetJson(u"/r"_s, {}); });
    server.stop();
    thread.join();
    QCOMPARE(out.Kind, u"engine"_s);
    QCOMPARE(out.Code, int(CURLE_PEER_FAILED_VERIFICATION));
    QCOMPARE(out.ErrorKind, TWebClientErrorKind::Other);
    QVERIFY(!out.MayHaveLeft);
  }

  // Whether a failed request may have left, from what happened to the
  // exchange, for a read and a booking: only a request that never got a
  // connection certainly did not. A connect time-out and an answer time-out
  // give libcurl the same code; they are told apart here.
  void tellsWhetherTheRequestLeft_data()
  {
    QTest::addColumn<TFaultServer::TFault>("fault");
    QTest::addColumn<TWebClientErrorKind>("kind");
    QTest::addColumn<bool>("mayHaveLeft");
    using F = TFaultServer::TFault;
    using K = TWebClientErrorKind;
    const struct
    {
      const char *name;
      F fault;
      K kind;
      bool left;
    } rows[] = {
      {"refused", F::Refused, K::Unreachable, false},
      {"connect timed out", F::NoAccept, K::Unreachable, false},
      {"silent", F::Silent, K::TimedOut, true},
      {"closed before the answer", F::ClosedBeforeReply, K::BrokeOff, true},
      {"reset mid-answer", F::ResetMidReply, K::BrokeOff, true},
      {"not HTTP", F::NotHttp, K::BadAnswer, true},
      {"broken Content-Length", F::BrokenContentLength, K::BadAnswer, true},
      {"oversize header", F::OversizeHeader, K::BadAnswer, true},
      {"trickling", F::Trickle, K::TimedOut, true},
    };
    for (const auto &row : rows) {
      for (const char *method : {"GET", "PUT"})
        QTest::addRow("%s, %s", row.name, method) << row.fault << row.kind << row.left;
    }
  }
  void tellsWhetherTheRequestLeft()
  {
    QFETCH(TFaultServer::TFault, fault);
    QFETCH(TWebClientErrorKind, kind);
    QFETCH(bool, mayHaveLeft);
    const bool read = QString::fromLatin1(QTest::currentDataTag()).endsWith(u"GET"_s);
    TFaultServer server([](const TRequest &) { return TRecordingServer::Json(R"({"ok":1})"); });
    // Short limits where the row waits for one, generous ones elsewhere (a
    // slow machine must not turn another fault into a time-out).
    const bool waits = fault == TFaultServer::TFault::NoAccept || fault == TFaultServer::TFault::Silent ||
      fault == TFaultServer::TFault::Trickle;
    TWebClientTimeouts limits = waits ? Quick(300) : Quick(20000);
    limits.LowSpeedBytes = 1000;
    limits.LowSpeedWindowMs = 300;
    TWebClient client(server.BaseURL(), kUser, kPassword, limits);
    // A good exchange first, so the faulty one may find a kept connection.
    QCOMPARE(client.GetJson(u"/r"_s, {}), u"{\"ok\":1}"_s);
    server.SetFault(fault, [](const TRequest &) { return true; });
    const TOutcome out = Run([&] {
      if (read)
        client.GetJson(u"/r"_s, {});
      else
        client.PutJson(u"/r"_s, {}, u"{\"Quantity\":2}"_s);
    });
    QCOMPARE(out.Kind, u"engine"_s);
    QCOMPARE(out.ErrorKind, kind);
    QCOMPARE(out.MayHaveLeft, mayHaveLeft);
    server.ClearFault();
    QCOMPARE(client.GetJson(u"/r"_s, {}), u"{\"ok\":1}"_s);
  }

  // The first byte of the answer may take longer for a booking than for a
  // read, and the low-speed limit does not count the wait for it.
  void waitsForTheAnswerAsItsKindAllows_data()
  {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<int>("answerMs");
    QTest::addColumn<QString>("kind");
    QTest::newRow("read, answer later than its limit") << QByteArray("GET") << 300 << u"engine"_s;
    QTest::newRow("booking, answer within its limit") << QByteArray("PUT") << 300 << u"ok"_s;
    QTest::newRow("read, answer within its limit") << QByteArray("GET") << 20000 << u"ok"_s;
  }
  void waitsForTheAnswerAsItsKindAllows()
  {
    QFETCH(QByteArray, method);
    QFETCH(int, answerMs);
    QFETCH(QString, kind);
    TRecordingServer server;
    TReply late = TRecordingServer::Json("{}");
    late.DelayMs = 1000;
    server.SetDefaultReply(late);
    TWebClientTimeouts limits{20000, answerMs, 20000};
    limits.LowSpeedWindowMs = 200;
    TWebClient client(server.BaseURL(), kUser, kPassword, limits);
    const TOutcome out = Run([&] {
      if (method == "GET")
        client.GetJson(u"/r"_s, {});
      else
        client.PutJson(u"/r"_s, {}, u"{}"_s);
    });
    QCOMPARE(out.Kind, kind);
    if (kind == u"engine"_s) {
      QCOMPARE(out.ErrorKind, TWebClientErrorKind::TimedOut);
      QVERIFY(out.MayHaveLeft);
    }
  }

  // After ForgetConnection the next exchange opens a new connection, and
  // the one after reuses that one, not the connection kept from before.
  void forgetsItsConnection()
  {
    TRecordingServer server;
    server.SetDefaultReply(TRecordingServer::Json("{}"));
    TWebClient client(server.BaseURL(), kUser, kPassword);
    client.GetJson(u"/before"_s, {});
    client.ForgetConnection();
    client.PutJson(u"/after"_s, {}, u"{}"_s);
    client.GetJson(u"/later"_s, {});
    const QList<TRequest> requests = server.Requests();
    QCOMPARE(requests.size(), 3);
    QVERIFY(requests[1].RemotePort != requests[0].RemotePort);
    QCOMPARE(requests[2].RemotePort, requests[1].RemotePort);
  }

  void reusesItsConnection()
  {
    TRecordingServer server;
    server.SetDefaultReply(TRecordingServer::Json("{}"));
    TWebClient client(server.BaseURL(), kUser, kPassword);
    client.GetJson(u"/a"_s, {});
    client.PutJson(u"/b"_s, {}, u"{}"_s);
    client.Delete(u"/c"_s, {});
    const QList<TRequest> requests = server.Requests();
    QCOMPARE(requests.size(), 3);
    QCOMPARE(requests[1].RemotePort, requests[0].RemotePort);
    QCOMPARE(requests[2].RemotePort, requests[0].RemotePort);
  }
};

QTEST_GUILESS_MAIN(TWebClientTest)
#include "tst_webclient.moc"
