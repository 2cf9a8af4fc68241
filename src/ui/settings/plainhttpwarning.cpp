#include "plainhttpwarning.h"

#include <QStringList>
#include <QUrl>

const QString TPlainHttpWarning::kText =
  QStringLiteral("The password will travel unencrypted: use https:// for this server.");

namespace {

bool IsLoopbackV4(const QString &host)
{
  const QStringList parts = host.split(QLatin1Char('.'));
  if (parts.size() != 4)
    return false;
  for (const QString &part : parts) {
    bool ok = false;
    const int value = part.toInt(&ok);
    if (!ok || part.isEmpty() || part.size() > 3 || value < 0 || value > 255 || !part.front().isDigit())
      return false;
  }
  return parts.front().toInt() == 127;
}

bool IsThisMachine(const QString &host)
{
  const QString h = host.toLower();
  if (h == QLatin1String("localhost") || h == QLatin1String("localhost."))
    return true;
  if (h == QLatin1String("::1") || h == QLatin1String("0:0:0:0:0:0:0:1"))
    return true;
  return IsLoopbackV4(h);
}

}  // namespace

QString TPlainHttpWarning::Host(const QString &address)
{
  if (!address.contains(QLatin1String("://")))
    return {};
  return QUrl(address.trimmed()).host();
}

bool TPlainHttpWarning::Applies(const QString &address)
{
  const QUrl url(address.trimmed());
  if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0)
    return false;
  const QString host = url.host();
  return !host.isEmpty() && !IsThisMachine(host);
}
