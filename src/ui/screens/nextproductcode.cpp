#include "nextproductcode.h"

#include "values/currency.h"
#include "values/regionalnumber.h"

#include <algorithm>

QString NextProductCode(const QString &entered, const QLocale &locale)
{
  const std::optional<TRegionalNumber> number = TRegionalNumber::Read(entered, locale);
  if (!number)
    return {};

  if (number->HasExponent()) {
    // Only its value says where the whole part ends: that part in plain
    // digits.
    const std::optional<TCurrency> value = TCurrency::TryFromText(entered, locale);
    if (!value || value->Trunc() == 0)
      return {};
    return QString::number(value->Trunc());
  }

  // The whole digits as typed, nothing lost. A minus stays with the code; a
  // plus is only the number's sign, and no product code starts with one.
  const QString &whole = number->Whole();
  if (std::all_of(whole.begin(), whole.end(), [](QChar c) { return c == u'0'; }))
    return {};
  return number->Negative() ? QLatin1Char('-') + whole : whole;
}
