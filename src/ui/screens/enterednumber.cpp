#include "enterednumber.h"

#include "screens/nextproductcode.h"
#include "shell/regional.h"
#include "values/regionalnumber.h"

#include <QRegularExpression>

#include <limits>

namespace {

// The extreme fixed-point value of a sign.
TCurrency Extreme(bool negative)
{
  return TCurrency::FromScaled(negative ? std::numeric_limits<std::int64_t>::min()
                                        : std::numeric_limits<std::int64_t>::max());
}

}  // namespace

TEnteredNumber TEnteredNumber::Decimal(const QString &text)
{
  if (const std::optional<TCurrency> value = TRegional::ParseNumber(text))
    return {text, TKind::Number, *value};

  // Only a plain number (no group separators, no exponent) that the
  // fixed-point value cannot hold counts as "too large": anything else the
  // number reader refused is simply not a number.
  const std::optional<TRegionalNumber> number = TRegionalNumber::Read(text, TRegional::Locale());
  if (number && number->IsPlain())
    return {text, TKind::BeyondRange, Extreme(number->Negative())};
  return {text, TKind::NotANumber, {}};
}

TEnteredNumber TEnteredNumber::Whole(const QString &text)
{
  if (const std::optional<qint32> value = TRegional::ParseInteger(text))
    return {text, TKind::Number, TCurrency::FromInt(*value)};

  static const QRegularExpression wholeNumber(QStringLiteral("\\A[+-]?[0-9]+\\z"));
  if (!wholeNumber.match(text).hasMatch())
    return {text, TKind::NotANumber, {}};
  // Digits beyond 32 bits: their exact value when the fixed-point value holds
  // it, else the extreme of their sign.
  const std::optional<TCurrency> value = TRegional::ParseNumber(text);
  return {text, TKind::BeyondRange, value ? *value : Extreme(text.startsWith(u'-'))};
}

qint32 TEnteredNumber::WholeValue() const
{
  const std::int64_t whole = fValue.Trunc();
  if (whole > std::numeric_limits<qint32>::max())
    return std::numeric_limits<qint32>::max();
  if (whole < std::numeric_limits<qint32>::min())
    return std::numeric_limits<qint32>::min();
  return static_cast<qint32>(whole);
}

QString TEnteredNumber::NextProductCode() const
{
  return ::NextProductCode(fText, TRegional::Locale());
}
