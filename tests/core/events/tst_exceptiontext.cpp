#include "events/connectionstate.h"
#include "events/exceptiontext.h"
#include "events/notsent.h"
#include "events/task.h"
#include "web/ejsonerror.h"
#include "web/eloginfailed.h"
#include "web/httpexception.h"
#include "web/webclienterror.h"

#include <QtTest>

#include <stdexcept>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(std::exception_ptr)

namespace {

std::exception_ptr Engine(TWebClientErrorKind kind, bool requestMayHaveLeft)
{
  return std::make_exception_ptr(EWebClientError(kind, 7, "engine detail", requestMayHaveLeft));
}

THTTPResponse Response(int status, const QString &reason, const QByteArray &body = {})
{
  THTTPResponse response;
  response.StatusCode = status;
  response.ReasonPhrase = reason;
  response.Body = body;
  return response;
}

}  // namespace

// What the user reads for each failure, whether a booking that failed that
// way must be checked before it is booked again, and whether it failed
// because there was no connection.
class TExceptionTextTest : public QObject
{
  Q_OBJECT

private slots:
  void textAndWhetherTheServerMayHaveActed_data()
  {
    QTest::addColumn<std::exception_ptr>("failure");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("mayHaveReachedServer");
    QTest::addColumn<bool>("connectionFailure");

    using K = TWebClientErrorKind;
    const QString unreachable =
      u"Cannot reach the server. Check the network connection and the server address under Configuration. (engine detail)"_s;
    const QString unreadable =
      u"The server's answer could not be read (engine detail). Try again; if it keeps happening, tell the server's administrator."_s;
    QTest::newRow("unreachable") << Engine(K::Unreachable, false) << unreachable << false << true;
    QTest::newRow("timed out")
      << Engine(K::TimedOut, true)
      << u"The server did not answer in time. Check the network connection and try again. (engine detail)"_s << true
      << true;
    QTest::newRow("broke off") << Engine(K::BrokeOff, true)
                               << u"The connection to the server broke off before its answer came. (engine detail)"_s
                               << true << false;
    QTest::newRow("broke off before the body left")
      << Engine(K::BrokeOff, false)
      << u"The connection to the server broke off before its answer came. (engine detail)"_s << false << false;
    QTest::newRow("too large") << Engine(K::TooLarge, true) << unreadable << true << false;
    QTest::newRow("not HTTP") << Engine(K::BadAnswer, true) << unreadable << true << false;
    QTest::newRow("other engine failure, not sent")
      << Engine(K::Other, false) << u"The server could not be reached. (engine detail)"_s << false << false;
    QTest::newRow("other engine failure, sent")
      << Engine(K::Other, true) << u"The exchange with the server failed after the request went out. (engine detail)"_s
      << true << false;
    QTest::newRow("unreadable answer, parser wording")
      << std::make_exception_ptr(EJsonError("[json.exception.parse_error.101] parse error at line 1"))
      << u"The server's answer could not be read. Try again; if it keeps happening, tell the server's administrator."_s
      << true << false;
    QTest::newRow("unreadable answer, own wording")
      << std::make_exception_ptr(EJsonError("Invalid body"))
      << u"The server's answer could not be read (Invalid body). Try again; if it keeps happening, tell the server's administrator."_s
      << true << false;
    QTest::newRow("refused") << std::make_exception_ptr(EHTTPException(Response(500, u"Internal Server Error"_s)))
                             << u"HTTP Error 500 Internal Server Error"_s << false << false;
    QTest::newRow("refused password")
      << std::make_exception_ptr(EHTTPException(Response(401, u"Unauthorized"_s)))
      << u"HTTP Error 401 Unauthorized: the server refused the user name or password. Check them under Configuration."_s
      << false << false;
    QTest::newRow("refused, the server's reason")
      << std::make_exception_ptr(EHTTPException(
           Response(409, u"Conflict"_s, R"({"error":"Conflict","message":"Location A01 holds 2 of product 7"})")))
      << u"HTTP Error 409 Conflict: Location A01 holds 2 of product 7"_s << false << false;
    QTest::newRow("refused password, the server's reason")
      << std::make_exception_ptr(EHTTPException(Response(401, u"Unauthorized"_s, R"({"message":"Token expired"})")))
      << u"HTTP Error 401 Unauthorized: the server refused the user name or password (Token expired). Check them under "
         "Configuration."_s
      << false << false;
    QTest::newRow("login failed, the server's reason")
      << std::make_exception_ptr(
           ELoginFailed<EHTTPException>(Response(401, u"Unauthorized"_s, R"({"message":"Wrong password"})")))
      << u"Login to the server failed (HTTP Error 401 Unauthorized: Wrong password). Check the user name and password "
         "under Configuration."_s
      << false << false;
    QTest::newRow("login failed")
      << std::make_exception_ptr(ELoginFailed<EHTTPException>(Response(403, u"Forbidden"_s)))
      << u"Login to the server failed (HTTP Error 403 Forbidden). Check the user name and password under Configuration."_s
      << false << false;
    QTest::newRow("not sent, offline") << std::make_exception_ptr(ENotSent(TNotSentReason::Offline))
                                       << u"No connection: nothing was sent. Scan again when the banner is gone."_s
                                       << false << true;
    QTest::newRow("not sent, late")
      << std::make_exception_ptr(ENotSent(TNotSentReason::Late))
      << u"Nothing was sent: the server took too long after the key was pressed. Press Enter again to send it."_s
      << false << false;
    QTest::newRow("any exception") << std::make_exception_ptr(std::runtime_error("lost task")) << u"lost task"_s
                                   << false << false;
    QTest::newRow("not an exception") << std::make_exception_ptr(42) << u"Unknown error"_s << false << false;
    QTest::newRow("nothing") << std::exception_ptr() << u"Unknown error"_s << false << false;
  }

  void textAndWhetherTheServerMayHaveActed()
  {
    QFETCH(std::exception_ptr, failure);
    QFETCH(QString, text);
    QFETCH(bool, mayHaveReachedServer);
    QFETCH(bool, connectionFailure);
    QCOMPARE(ExceptionText(failure), text);
    QCOMPARE(TTask::MayHaveReachedServer(failure), mayHaveReachedServer);
    QCOMPARE(TConnectionState::IsConnectionFailure(failure), connectionFailure);
  }
};

QTEST_GUILESS_MAIN(TExceptionTextTest)
#include "tst_exceptiontext.moc"
