#include "plainhttpwarning.h"

#include "web/serveraddress.h"

#include <QHostAddress>
#include <QUrl>

const QString TPlainHttpWarning::kText =
  QStringLiteral("The password will travel unencrypted: use https:// for this server.");

namespace {

// QUrl gives the host in lower case and without brackets; an IPv4 or IPv6
// loopback address in any notation counts, a name only when it is localhost.
bool IsThisMachine(const QString &host)
{
  if (host == QLatin1String("localhost") || host == QLatin1String("localhost."))
    return true;
  return QHostAddress(host).isLoopback();
}

}  // namespace

bool TPlainHttpWarning::Applies(const QString &address)
{
  // Read as everywhere: without a scheme it is http://.
  const QUrl url(TServerAddress::WithScheme(address));
  if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0)
    return false;
  const QString host = url.host();
  return !host.isEmpty() && !IsThisMachine(host);
}
