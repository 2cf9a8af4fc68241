#include "serveraddress.h"

#include <QUrl>

QString TServerAddress::Host(const QString &address)
{
  if (!address.contains(QLatin1String("://")))
    return {};
  return QUrl(address.trimmed()).host();
}
