// A refusal in the server's own words: "HTTP Error <code> <reason>" and the
// reason from the JSON body, when it gives one that says more than the
// status line; the body read as hostile input (not JSON, not UTF-8, huge,
// deep), the text cleaned and bounded.
#include "web/httpexception.h"
#include "web/httpnotfoundexception.h"
#include "web/servermessage.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

THTTPResponse Response(int status, const QString &reason, const QByteArray &body)
{
  THTTPResponse response;
  response.StatusCode = status;
  response.ReasonPhrase = reason;
  response.Body = body;
  return response;
}

QByteArray Nested(int depth, const QByteArray &inner)
{
  return QByteArray("{\"a\":") + QByteArray(depth, '[') + inner + QByteArray(depth, ']') +
    QByteArray(",\"message\":\"deep\"}");
}

}  // namespace

class TServerMessageTest : public QObject
{
  Q_OBJECT

private slots:
  void refusal_data()
  {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");  // what()

    const QString conflict = u"HTTP Error 409 Conflict"_s;
    // The development server's error body.
    QTest::newRow("message beside a repeated error")
      << 409 << u"Conflict"_s
      << QByteArray("{\"status\":409,\"error\":\"Conflict\",\"message\":\"Location A01-01 holds 2 of product 101\"}")
      << conflict + u": Location A01-01 holds 2 of product 101"_s;
    QTest::newRow("Message") << 409 << u"Conflict"_s << QByteArray("{\"Message\":\"Closed for stock-taking\"}")
                             << conflict + u": Closed for stock-taking"_s;
    QTest::newRow("message before Message")
      << 409 << u"Conflict"_s << QByteArray("{\"Message\":\"second\",\"message\":\"first\"}")
      << conflict + u": first"_s;
    QTest::newRow("error_description before error")
      << 400 << u"Bad Request"_s
      << QByteArray("{\"error\":\"invalid_grant\",\"error_description\":\"Password expired\"}")
      << u"HTTP Error 400 Bad Request: Password expired"_s;
    QTest::newRow("error alone, more than the reason")
      << 409 << u"Conflict"_s << QByteArray("{\"error\":\"Location is closed\"}")
      << conflict + u": Location is closed"_s;
    QTest::newRow("error alone, the reason again")
      << 409 << u"Conflict"_s << QByteArray("{\"error\":\"Conflict\"}") << conflict;
    QTest::newRow("error alone, the reason in other case")
      << 409 << u"Conflict"_s << QByteArray("{\"error\":\" CONFLICT \"}") << conflict;
    QTest::newRow("message only the reason again")
      << 409 << u"Conflict"_s << QByteArray("{\"message\":\"Conflict\",\"error\":\"Stock is locked\"}")
      << conflict + u": Stock is locked"_s;
    QTest::newRow("no reason phrase (HTTP/2)")
      << 409 << QString() << QByteArray("{\"error\":\"Conflict\"}") << u"HTTP Error 409: Conflict"_s;
    QTest::newRow("empty message, then error")
      << 422 << u"Unprocessable Entity"_s << QByteArray("{\"message\":\"\",\"error\":\"Bad location\"}")
      << u"HTTP Error 422 Unprocessable Entity: Bad location"_s;
    QTest::newRow("message not a text") << 409 << u"Conflict"_s
                                        << QByteArray("{\"message\":{\"text\":\"x\"},\"Message\":42,\"error\":null}")
                                        << conflict;
    QTest::newRow("a reason in a nested object is not looked for")
      << 409 << u"Conflict"_s << QByteArray("{\"detail\":{\"message\":\"inner\"}}") << conflict;

    // Hostile bodies: no reason, never a failure.
    QTest::newRow("empty body") << 500 << u"Internal Server Error"_s << QByteArray()
                                << u"HTTP Error 500 Internal Server Error"_s;
    QTest::newRow("HTML page") << 500 << u"Internal Server Error"_s
                               << QByteArray("<html><body><h1>message: broken</h1></body></html>")
                               << u"HTTP Error 500 Internal Server Error"_s;
    QTest::newRow("array") << 409 << u"Conflict"_s << QByteArray("[{\"message\":\"x\"}]") << conflict;
    QTest::newRow("a string") << 409 << u"Conflict"_s << QByteArray("\"Location closed\"") << conflict;
    QTest::newRow("truncated") << 409 << u"Conflict"_s << QByteArray("{\"message\":\"Location cl") << conflict;
    QTest::newRow("not UTF-8") << 409 << u"Conflict"_s << QByteArray("{\"message\":\"Menge \xff\xfe\"}") << conflict;
    QTest::newRow("nested too deep") << 409 << u"Conflict"_s << Nested(100, "1") << conflict;
    QTest::newRow("nested, within the bound") << 409 << u"Conflict"_s << Nested(10, "1") << conflict + u": deep"_s;
    QTest::newRow("larger than a reason")
      << 409 << u"Conflict"_s
      << QByteArray("{\"message\":\"huge\",\"pad\":\"") + QByteArray(TServerMessage::kMaxBodyBytes, 'x') + "\"}"
      << conflict;

    // The text itself: one line, no control or format characters, bounded.
    QTest::newRow("line breaks and tabs")
      << 422 << u"Unprocessable Entity"_s << QByteArray("{\"message\":\"  Line one\\r\\n\\tline two  \\u2028three \"}")
      << u"HTTP Error 422 Unprocessable Entity: Line one line two three"_s;
    QTest::newRow("control characters") << 409 << u"Conflict"_s
                                        << QByteArray(
                                             "{\"message\":\"Be\\u0007ll\\u0000\\u001b[31m red\\u007f\\u0085x\"}")
                                        << conflict + u": Bell[31m red x"_s;
    QTest::newRow("bidi overrides and zero-width")
      << 409 << u"Conflict"_s << QByteArray("{\"message\":\"\\u202eA01\\u202c \\u2066B\\u2069\\u200b\\ufeffC\"}")
      << conflict + u": A01 BC"_s;
    QTest::newRow("only invisible") << 409 << u"Conflict"_s
                                    << QByteArray("{\"message\":\"\\u200b\\u202e\\n\",\"error\":\"x y\"}")
                                    << conflict + u": x y"_s;
    QTest::newRow("UTF-8 kept") << 409 << u"Conflict"_s
                                << QByteArray("{\"message\":\"Menge \xc3\xbc \xf0\x9f\x93\xa6\"}")
                                << conflict + u": Menge \u00fc \U0001F4E6"_s;
    QTest::newRow("long") << 409 << u"Conflict"_s << QByteArray("{\"message\":\"") + QByteArray(5000, 'x') + "\"}"
                          << conflict + u": "_s + QString(199, u'x') + u"\u2026"_s;
    // Cut before a character that does not fit whole: never half of a
    // surrogate pair or a letter without its accent.
    QTest::newRow("long, an emoji at the cut")
      << 409 << u"Conflict"_s
      << QByteArray("{\"message\":\"") + QByteArray(198, 'x') + "\xf0\x9f\x93\xa6\xf0\x9f\x93\xa6" + "\"}"
      << conflict + u": "_s + QString(198, u'x') + u"\u2026"_s;
    QTest::newRow("long, an accent at the cut")
      << 409 << u"Conflict"_s << QByteArray("{\"message\":\"") + QByteArray(198, 'x') + "e\\u0301zzzz\"}"
      << conflict + u": "_s + QString(198, u'x') + u"\u2026"_s;
    QTest::newRow("long, blanks at the cut")
      << 409 << u"Conflict"_s << QByteArray("{\"message\":\"") + QByteArray(197, 'x') + " y zzzz\"}"
      << conflict + u": "_s + QString(197, u'x') + u" y\u2026"_s;
    QTest::newRow("reason phrase cleaned")
      << 418 << u"I'm\r\na \u202eteapot"_s << QByteArray() << u"HTTP Error 418 I'm a teapot"_s;
  }

  void refusal()
  {
    QFETCH(int, status);
    QFETCH(QString, reason);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    const EHTTPException e(Response(status, reason, body));
    QCOMPARE(QString::fromUtf8(e.what()), text);
    QCOMPARE(e.StatusCode(), status);
    QVERIFY(e.ServerMessage().size() <= TServerMessage::kMaxChars);
    QVERIFY(text.startsWith(e.StatusText().trimmed()));
  }

  // A 404 from a booking carries the server's reason too.
  void notFound()
  {
    const EHTTPNotFoundException e(Response(
      404, u"Not Found"_s, "{\"status\":404,\"error\":\"Not Found\",\"message\":\"No product has the PLU code 7\"}"));
    QCOMPARE(QString::fromUtf8(e.what()), u"HTTP Error 404 Not Found: No product has the PLU code 7"_s);
    QCOMPARE(e.ServerMessage(), u"No product has the PLU code 7"_s);
  }
};

QTEST_GUILESS_MAIN(TServerMessageTest)
#include "tst_servermessage.moc"
