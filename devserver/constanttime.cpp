#include "constanttime.h"

#include <QCryptographicHash>

bool ConstantTimeEquals(const QByteArray &a, const QByteArray &b)
{
  if (a.size() != b.size())
    return false;
  unsigned char diff = 0;
  for (qsizetype i = 0; i < a.size(); ++i)
    diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

bool SecretEquals(const QByteArray &given, const QByteArray &expected)
{
  return ConstantTimeEquals(QCryptographicHash::hash(given, QCryptographicHash::Sha256),
                            QCryptographicHash::hash(expected, QCryptographicHash::Sha256));
}
