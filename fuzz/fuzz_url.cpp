// Fuzz target: the URL helpers of TWebClient (NormaliseAddress, JoinPath,
// BuildQuery, BuildURL) and TWebMobileClient::PathSegment.
//
// Input: lines separated by '\n':
//   1. the server address,
//   2. a code the user typed or scanned, put into a path as one segment
//      (the way user and product codes go into the mobile operations),
//   3. a raw resource path,
//   4... query parameters, key and value on alternate lines.
//
// Checks besides the sanitizers:
// - NormaliseAddress changes only an address of two ':'-parts and is
//   idempotent;
// - a code put in with PathSegment stays exactly one path segment: no extra
//   "/", never "." or "..", no character that ends the path, and decoding
//   the segment gives the code's UTF-8 bytes back;
// - JoinPath keeps the number of segments of the resource, writes only
//   printable ASCII and leaves an already encoded path unchanged;
// - BuildQuery decodes back to the non-empty parameters in order;
// - BuildURL is JoinPath on the normalised address followed by BuildQuery.
#include "web/urlparam.h"
#include "web/webclient.h"
#include "web/webmobileclient.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

[[noreturn]] void Fail(const char *what, const QString &a, const QString &b = QString())
{
  std::fprintf(stderr, "fuzz_url: %s\n  first:  %s\n  second: %s\n", what, a.toUtf8().constData(),
               b.toUtf8().constData());
  std::abort();
}

int HexValue(char c)
{
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

// Percent-decoding; false on a '%' without two hexadecimal digits.
bool Decode(const QByteArray &text, QByteArray &out)
{
  out.clear();
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.append(text[i]);
      continue;
    }
    if (i + 2 >= text.size() || HexValue(text[i + 1]) < 0 || HexValue(text[i + 2]) < 0)
      return false;
    out.append(char(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
    i += 2;
  }
  return true;
}

bool PrintableAscii(const QString &text)
{
  for (const QChar c : text)
    if (c.unicode() < 0x21 || c.unicode() > 0x7E)
      return false;
  return true;
}

// The path that JoinPath put after Base, with its leading "/".
QString PathAfter(const QString &base, const QString &url)
{
  if (!url.startsWith(base))
    Fail("JoinPath result does not start with the base", base, url);
  // Under a base ending in "/" the path's own leading "/" was dropped.
  QString path = url.mid(base.size());
  if (base.endsWith(QLatin1Char('/')) && !path.isEmpty())
    path.prepend(QLatin1Char('/'));
  return path;
}

void CheckAddress(const QString &address)
{
  const QString normal = TWebClient::NormaliseAddress(address);
  if (TWebClient::NormaliseAddress(normal) != normal)
    Fail("NormaliseAddress is not idempotent", address, normal);
  if (normal != address && (address.split(QLatin1Char(':')).size() != 2 || !normal.contains(QStringLiteral(":8080"))))
    Fail("NormaliseAddress changed an address it should keep", address, normal);
}

void CheckSegment(const QString &base, const QString &code)
{
  if (code.isEmpty())
    return;  // no segment at all
  const QString prefix = QStringLiteral("/api/labelprinting/");
  const QString url = TWebClient::JoinPath(base, prefix + TWebMobileClient::PathSegment(code));
  const QString path = PathAfter(base, url);
  if (!path.startsWith(prefix))
    Fail("the path before the code changed", code, url);
  const QString segment = path.mid(prefix.size());
  if (segment.isEmpty() || segment.contains(QLatin1Char('/')) || segment == QStringLiteral(".") ||
      segment == QStringLiteral(".."))
    Fail("a code became more or other than one segment", code, url);
  if (!PrintableAscii(segment) || segment.contains(QLatin1Char('?')) || segment.contains(QLatin1Char('#')))
    Fail("a code segment holds a character that ends the path", code, url);
  QByteArray decoded;
  if (!Decode(segment.toLatin1(), decoded) || decoded != code.toUtf8())
    Fail("a code segment does not decode to the code", code, url);
}

void CheckResource(const QString &base, const QString &resource)
{
  const QString path = TWebClient::JoinPath(QString(), resource);
  if (!PrintableAscii(path) || path.contains(QLatin1Char('?')) || path.contains(QLatin1Char('#')))
    Fail("JoinPath wrote a character that ends the path", resource, path);

  // Same segments: a leading "/" is added and one trailing "/" dropped.
  QString normal = resource;
  if (!normal.startsWith(QLatin1Char('/')))
    normal.prepend(QLatin1Char('/'));
  if (normal.endsWith(QLatin1Char('/')))
    normal.chop(1);
  if (path.count(QLatin1Char('/')) != normal.count(QLatin1Char('/')))
    Fail("JoinPath changed the number of path segments", resource, path);

  // Encoding an encoded path changes nothing (but drops one more trailing
  // "/" when the resource ended in several).
  QString expected = path;
  if (expected.endsWith(QLatin1Char('/')))
    expected.chop(1);
  if (TWebClient::JoinPath(QString(), path) != expected)
    Fail("JoinPath encoded an encoded path again", path, TWebClient::JoinPath(QString(), path));

  // Under a base: exactly one "/" between the base and the path.
  const QString url = TWebClient::JoinPath(base, resource);
  const QString joined = base.isEmpty()                  ? path
    : base.endsWith(QLatin1Char('/')) && !path.isEmpty() ? base + path.mid(1)
                                                         : base + path;
  if (url != joined)
    Fail("JoinPath did not put the path under the base", base + QLatin1Char(' ') + resource, url);
}

void CheckQuery(const TURLParams &params)
{
  const QString query = TWebClient::BuildQuery(params);
  TURLParams sent;
  for (const TURLParam &param : params)
    if (!param.Value.isEmpty())
      sent.append(param);
  if (sent.isEmpty()) {
    if (!query.isEmpty())
      Fail("query without parameters", query);
    return;
  }
  if (!query.startsWith(QLatin1Char('?')) || !PrintableAscii(query) || query.contains(QLatin1Char('#')))
    Fail("query is not a printable query text", query);
  const QList<QByteArray> pairs = query.mid(1).toLatin1().split('&');
  if (pairs.size() != sent.size())
    Fail("query has another number of parameters", query);
  for (qsizetype i = 0; i < pairs.size(); ++i) {
    const QList<QByteArray> parts = pairs[i].split('=');
    QByteArray key;
    QByteArray value;
    if (parts.size() != 2 || !Decode(parts[0], key) || !Decode(parts[1], value) || key != sent[i].Key.toUtf8() ||
        value != sent[i].Value.toUtf8())
      Fail("query does not decode to its parameters", sent[i].Key + QLatin1Char('=') + sent[i].Value, query);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
  const QList<QByteArray> lines = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).split('\n');
  const QString address = QString::fromUtf8(lines.value(0));
  const QString code = QString::fromUtf8(lines.value(1));
  const QString resource = QString::fromUtf8(lines.value(2));
  TURLParams params;
  for (qsizetype i = 3; i < lines.size(); i += 2)
    params.append(TURLParam(QString::fromUtf8(lines[i]), QString::fromUtf8(lines.value(i + 1))));

  CheckAddress(address);
  const QString base = TWebClient::NormaliseAddress(address);
  CheckSegment(base, code);
  CheckSegment(QString(), code);
  CheckResource(base, resource);
  CheckQuery(params);

  // The number and date-time forms of a parameter, from the code's bytes.
  std::int64_t number = 0;
  const QByteArray raw = lines.value(1);
  std::memcpy(&number, raw.constData(), std::size_t(std::min<qsizetype>(raw.size(), qsizetype(sizeof number))));
  CheckQuery({TURLParam(QStringLiteral("n"), number),
              TURLParam(QStringLiteral("t"), QDateTime::fromMSecsSinceEpoch(number, Qt::UTC))});

  TWebClient client(address, QString(), QString());
  const QString url = client.BuildURL(resource, params);
  if (url != TWebClient::JoinPath(base, resource) + TWebClient::BuildQuery(params))
    Fail("BuildURL is not JoinPath + BuildQuery", resource, url);
  return 0;
}
