#include "enterednumber.h"

#include "screens/nextproductcode.h"
#include "screens/regional.h"

#include <QRegularExpression>

#include <limits>

namespace {

// The extreme fixed-point value with the sign of `text`.
TCurrency Extreme(const QString &text)
{
  const QString trimmed = text.trimmed();
  const bool negative = trimmed.startsWith(u'-') || trimmed.startsWith(TRegional::Locale().negativeSign());
  return TCurrency::FromScaled(negative ? std::numeric_limits<std::int64_t>::min()
                                        : std::numeric_limits<std::int64_t>::max());
}

}  // namespace

TEnteredNumber TEnteredNumber::Decimal(const QString &text)
{
  if (const std::optional<TCurrency> value = TRegional::ParseNumber(text))
    return {text, TKind::Number, *value};

  // Only a plain number without group separators counts as "too large":
  // anything else the number reader refused is simply not a number.
  const QLocale &locale = TRegional::Locale();
  const QString pattern = QStringLiteral("\\A[+\\-%1]?[0-9]+(?:%2[0-9]*)?\\z")
                            .arg(QRegularExpression::escape(locale.negativeSign()),
                                 QRegularExpression::escape(locale.decimalPoint()));
  if (QRegularExpression(pattern).match(text.trimmed()).hasMatch())
    return {text, TKind::BeyondRange, Extreme(text)};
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
  return {text, TKind::BeyondRange, value ? *value : Extreme(text)};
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
