#include "events/exceptiontext.h"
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

std::exception_ptr Engine(TWebClientErrorKind kind)
{
  return std::make_exception_ptr(EWebClientError(kind, 7, "engine detail"));
}

THTTPResponse Response(int status, const QString &reason)
{
  THTTPResponse response;
  response.StatusCode = status;
  response.ReasonPhrase = reason;
  return response;
}

}  // namespace

// What the user reads for each failure, and whether a booking that failed
// that way must be checked before it is booked again.
class TExceptionTextTest : public QObject
{
  Q_OBJECT

private slots:
  void textAndWhetherTheServerMayHaveActed_data()
  {
    QTest::addColumn<std::exception_ptr>("failure");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("mayHaveReachedServer");

    QTest::newRow("unreachable")
      << Engine(TWebClientErrorKind::Unreachable)
      << u"Cannot reach the server. Check the network connection and the server address under Configuration. (engine detail)"_s
      << false;
    QTest::newRow("timed out")
      << Engine(TWebClientErrorKind::TimedOut)
      << u"The server did not answer in time. Check the network connection and try again. (engine detail)"_s << true;
    QTest::newRow("broke off") << Engine(TWebClientErrorKind::BrokeOff)
                               << u"The connection to the server broke off before its answer came. (engine detail)"_s
                               << true;
    QTest::newRow("too large")
      << Engine(TWebClientErrorKind::TooLarge)
      << u"The server's answer could not be read (engine detail). Try again; if it keeps happening, tell the server's administrator."_s
      << true;
    QTest::newRow("other engine failure")
      << Engine(TWebClientErrorKind::Other) << u"The server could not be reached. (engine detail)"_s << false;
    QTest::newRow("unreadable answer, parser wording")
      << std::make_exception_ptr(EJsonError("[json.exception.parse_error.101] parse error at line 1"))
      << u"The server's answer could not be read. Try again; if it keeps happening, tell the server's administrator."_s
      << true;
    QTest::newRow("unreadable answer, own wording")
      << std::make_exception_ptr(EJsonError("Invalid body"))
      << u"The server's answer could not be read (Invalid body). Try again; if it keeps happening, tell the server's administrator."_s
      << true;
    QTest::newRow("refused") << std::make_exception_ptr(EHTTPException(Response(500, u"Internal Server Error"_s)))
                             << u"HTTP Error 500 Internal Server Error"_s << false;
    QTest::newRow("refused password")
      << std::make_exception_ptr(EHTTPException(Response(401, u"Unauthorized"_s)))
      << u"HTTP Error 401 Unauthorized: the server refused the user name or password. Check them under Configuration."_s
      << false;
    QTest::newRow("login failed")
      << std::make_exception_ptr(ELoginFailed<EHTTPException>(Response(403, u"Forbidden"_s)))
      << u"Login to the server failed (HTTP Error 403 Forbidden). Check the user name and password under Configuration."_s
      << false;
    QTest::newRow("any exception") << std::make_exception_ptr(std::runtime_error("lost task")) << u"lost task"_s
                                   << false;
    QTest::newRow("not an exception") << std::make_exception_ptr(42) << u"Unknown error"_s << false;
    QTest::newRow("nothing") << std::exception_ptr() << u"Unknown error"_s << false;
  }

  void textAndWhetherTheServerMayHaveActed()
  {
    QFETCH(std::exception_ptr, failure);
    QFETCH(QString, text);
    QFETCH(bool, mayHaveReachedServer);
    QCOMPARE(ExceptionText(failure), text);
    QCOMPARE(TTask::MayHaveReachedServer(failure), mayHaveReachedServer);
  }
};

QTEST_GUILESS_MAIN(TExceptionTextTest)
#include "tst_exceptiontext.moc"
