#include "regional.h"

#include <QRegularExpression>

const QLocale &TRegional::Locale()
{
  static const QLocale locale = QLocale::system();
  return locale;
}

QString TRegional::Currency(TCurrency value)
{
  return value.ToCurrencyString(Locale());
}

QString TRegional::Number(TCurrency value)
{
  return value.ToString(Locale());
}

std::optional<TCurrency> TRegional::ParseNumber(const QString &text)
{
  return TCurrency::TryFromText(text, Locale());
}

std::optional<qint32> TRegional::ParseInteger(const QString &text)
{
  static const QRegularExpression wholeNumber(QStringLiteral("\\A[+-]?[0-9]+\\z"));
  if (!wholeNumber.match(text).hasMatch())
    return std::nullopt;
  bool ok = false;
  const qint32 value = text.toInt(&ok, 10);
  if (!ok)
    return std::nullopt;
  return value;
}
