#include "serveraddress.h"

#include <QUrl>

namespace {

const QString kSchemeMark = QStringLiteral("://");

}  // namespace

QString TServerAddress::WithScheme(const QString &address)
{
  const QString trimmed = address.trimmed();
  if (trimmed.isEmpty() || trimmed.contains(kSchemeMark))
    return trimmed;
  return QStringLiteral("http://") + trimmed;
}

QString TServerAddress::ForRequests(const QString &address)
{
  QString url = WithScheme(address);
  const qsizetype start = url.indexOf(kSchemeMark);
  if (start < 0)
    return url;
  // The authority runs from the scheme to the path, query or fragment; the
  // host is after any user information, an IPv6 host in brackets.
  const qsizetype authorityStart = start + kSchemeMark.size();
  qsizetype authorityEnd = authorityStart;
  while (authorityEnd < url.size() && !QStringLiteral("/?#").contains(url[authorityEnd]))
    ++authorityEnd;
  const qsizetype at = QStringView(url).mid(authorityStart, authorityEnd - authorityStart).lastIndexOf(u'@');
  const qsizetype hostStart = at < 0 ? authorityStart : authorityStart + at + 1;
  qsizetype hostEnd = hostStart;
  if (hostStart < authorityEnd && url[hostStart] == u'[') {
    const qsizetype close = url.indexOf(u']', hostStart);
    if (close < 0 || close >= authorityEnd)
      return url;  // not a host the engine would take either
    hostEnd = close + 1;
  } else {
    while (hostEnd < authorityEnd && url[hostEnd] != u':')
      ++hostEnd;
  }
  if (hostEnd == hostStart || hostEnd < authorityEnd)
    return url;  // no host, or a port follows it
  url.insert(hostEnd, QLatin1Char(':') + QString::number(kDefaultPort));
  return url;
}

bool TServerAddress::SameServer(const QString &a, const QString &b)
{
  return WithScheme(a) == WithScheme(b);
}

QString TServerAddress::Host(const QString &address)
{
  return QUrl(WithScheme(address)).host();
}

QString TServerAddress::Place(const QString &address)
{
  const QUrl url(ForRequests(address));
  const QString host = url.host();
  if (host.isEmpty())
    return address.trimmed();
  const QString shown = host.contains(u':') ? u'[' + host + u']' : host;
  return url.port() < 0 ? shown : shown + u':' + QString::number(url.port());
}
