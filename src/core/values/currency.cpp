#include "values/currency.h"

#include "values/earithmeticerror.h"
#include "values/econverterror.h"
#include "values/regionalnumber.h"

#include <cfenv>
#include <cmath>
#include <limits>

namespace {

__extension__ typedef __int128 TInt128;

enum class EParse { Ok, Invalid, OutOfRange };

constexpr std::uint64_t kLimitPositive = std::uint64_t(INT64_MAX);
constexpr std::uint64_t kLimitNegative = std::uint64_t(INT64_MAX) + 1u;

bool IsDigit(char c)
{
  return c >= '0' && c <= '9';
}

// Exact decimal parse of ASCII text: optional sign, digits with an optional
// '.', optional exponent. At least one mantissa digit is required. The value
// is scaled by 10^4 and rounded to an integer, ties to even.
EParse ParseDecimal(std::string_view text, std::int64_t &result)
{
  std::size_t i = 0;
  const std::size_t n = text.size();
  bool negative = false;
  if (i < n && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }

  // Significant digits (leading zeros dropped) and how many of all mantissa
  // digits came after the decimal point.
  std::string digits;
  std::int64_t fractionDigits = 0;
  bool anyDigit = false;
  bool seenPoint = false;
  for (; i < n; ++i) {
    const char c = text[i];
    if (IsDigit(c)) {
      anyDigit = true;
      if (seenPoint)
        ++fractionDigits;
      if (c != '0' || !digits.empty())
        digits.push_back(c);
    } else if (c == '.' && !seenPoint) {
      seenPoint = true;
    } else {
      break;
    }
  }
  if (!anyDigit)
    return EParse::Invalid;

  std::int64_t exponent = 0;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool expNegative = false;
    if (i < n && (text[i] == '-' || text[i] == '+')) {
      expNegative = text[i] == '-';
      ++i;
    }
    if (i >= n || !IsDigit(text[i]))
      return EParse::Invalid;
    for (; i < n && IsDigit(text[i]); ++i) {
      // Clamp: anything beyond a billion is far outside the range anyway.
      if (exponent < 1'000'000'000)
        exponent = exponent * 10 + (text[i] - '0');
    }
    if (expNegative)
      exponent = -exponent;
  }
  if (i != n)
    return EParse::Invalid;

  if (digits.empty()) {
    result = 0;
    return EParse::Ok;
  }

  // value = digits * 10^(exponent - fractionDigits); scaled = value * 10^4.
  const std::int64_t shift = exponent - fractionDigits + 4;
  const std::int64_t count = std::int64_t(digits.size());
  const std::uint64_t limit = negative ? kLimitNegative : kLimitPositive;

  std::uint64_t magnitude = 0;
  auto append = [&](unsigned digit) {
    if (magnitude > (limit - digit) / 10u)
      return false;
    magnitude = magnitude * 10u + digit;
    return true;
  };

  if (shift >= 0) {
    if (count + shift > 19)
      return EParse::OutOfRange;
    for (char c : digits)
      if (!append(unsigned(c - '0')))
        return EParse::OutOfRange;
    for (std::int64_t k = 0; k < shift; ++k)
      if (!append(0))
        return EParse::OutOfRange;
  } else {
    // `kept` digits stay before the rounding point; the rest are dropped.
    const std::int64_t kept = count + shift;
    if (kept > 19)
      return EParse::OutOfRange;
    for (std::int64_t k = 0; k < kept; ++k)
      if (!append(unsigned(digits[std::size_t(k)] - '0')))
        return EParse::OutOfRange;
    // A negative `kept` means the first dropped digit is a leading zero, so
    // the tail is below one half and rounds down.
    bool roundUp = false;
    if (kept >= 0) {
      const char first = digits[std::size_t(kept)];
      if (first > '5') {
        roundUp = true;
      } else if (first == '5') {
        bool beyondHalf = false;
        for (std::size_t k = std::size_t(kept) + 1; k < digits.size(); ++k)
          if (digits[k] != '0') {
            beyondHalf = true;
            break;
          }
        roundUp = beyondHalf || (magnitude % 2u == 1u);
      }
    }
    if (roundUp) {
      if (magnitude >= limit)
        return EParse::OutOfRange;
      ++magnitude;
    }
  }
  result = negative ? std::int64_t(0u - magnitude) : std::int64_t(magnitude);
  return EParse::Ok;
}

std::string Quote(std::string_view text)
{
  std::string s;
  s.reserve(text.size() + 2);
  s += '\'';
  s += text;
  s += '\'';
  return s;
}

[[noreturn]] void ThrowParse(EParse failure, std::string_view text)
{
  if (failure == EParse::OutOfRange)
    throw EConvertError(Quote(text) + " is out of range for a currency value");
  throw EConvertError(Quote(text) + " is not a valid number");
}

// Digits of |scaled| split at the decimal point, fraction without trailing
// zeros (empty when whole).
void SplitDecimal(std::int64_t scaled, std::string &whole, std::string &fraction)
{
  const std::uint64_t magnitude = scaled < 0 ? 0u - std::uint64_t(scaled) : std::uint64_t(scaled);
  whole = std::to_string(magnitude / 10000u);
  unsigned frac = unsigned(magnitude % 10000u);
  fraction.clear();
  if (frac != 0) {
    char buffer[5] = {char('0' + frac / 1000u), char('0' + frac / 100u % 10u), char('0' + frac / 10u % 10u),
                      char('0' + frac % 10u), 0};
    int len = 4;
    while (buffer[len - 1] == '0')
      --len;
    fraction.assign(buffer, std::size_t(len));
  }
}

// The locale's digit for 0..9 when its digits are single UTF-16 units;
// otherwise ASCII digits are used.
QChar LocaleZero(const QLocale &locale)
{
  const QString zero = locale.zeroDigit();
  return zero.size() == 1 ? zero.at(0) : QChar(u'0');
}

QString LocaleDigits(std::string_view ascii, QChar zero)
{
  QString out;
  out.reserve(qsizetype(ascii.size()));
  for (char c : ascii)
    out.append(QChar(char16_t(zero.unicode() + (c - '0'))));
  return out;
}

bool StartsWith(const QString &text, qsizetype pos, const QString &token)
{
  return !token.isEmpty() && QStringView(text).mid(pos).startsWith(token);
}

// Regional text in the ASCII form that ParseDecimal reads.
std::optional<std::string> Normalize(const QString &input, const QLocale &locale)
{
  const std::optional<TRegionalNumber> number = TRegionalNumber::Read(input, locale);
  if (!number)
    return std::nullopt;
  return number->ToAscii();
}

}  // namespace

void TCurrency::ThrowOutOfRange(std::int64_t whole)
{
  throw EArithmeticError("Currency overflow: " + std::to_string(whole) + " is out of range");
}

TCurrency TCurrency::FromJsonNumber(std::string_view text)
{
  std::int64_t scaled = 0;
  const EParse r = ParseDecimal(text, scaled);
  if (r != EParse::Ok)
    ThrowParse(r, text);
  return FromScaled(scaled);
}

std::optional<TCurrency> TCurrency::TryFromText(const QString &text, const QLocale &locale)
{
  const std::optional<std::string> ascii = Normalize(text, locale);
  if (!ascii)
    return std::nullopt;
  std::int64_t scaled = 0;
  if (ParseDecimal(*ascii, scaled) != EParse::Ok)
    return std::nullopt;
  return FromScaled(scaled);
}

TCurrency TCurrency::FromText(const QString &text, const QLocale &locale)
{
  const std::string quoted = text.toStdString();
  const std::optional<std::string> ascii = Normalize(text, locale);
  if (!ascii)
    ThrowParse(EParse::Invalid, quoted);
  std::int64_t scaled = 0;
  const EParse r = ParseDecimal(*ascii, scaled);
  if (r != EParse::Ok)
    ThrowParse(r, quoted);
  return FromScaled(scaled);
}

TCurrency TCurrency::FromDouble(double value)
{
  const double scaled = std::nearbyint(value * double(kScale));
  // 2^63 is exactly representable; everything below it fits.
  if (!std::isfinite(scaled) || scaled >= 9223372036854775808.0 || scaled < -9223372036854775808.0)
    throw EConvertError("'" + std::to_string(value) + "' is out of range for a currency value");
  return FromScaled(std::int64_t(scaled));
}

double TCurrency::ToDouble() const
{
  return double(fScaled) / double(kScale);
}

std::string TCurrency::ToJsonText() const
{
  std::string whole;
  std::string fraction;
  SplitDecimal(fScaled, whole, fraction);
  std::string out;
  out.reserve(24);
  if (fScaled < 0)
    out += '-';
  out += whole;
  if (!fraction.empty()) {
    out += '.';
    out += fraction;
  }
  return out;
}

QString TCurrency::ToString(const QLocale &locale) const
{
  std::string whole;
  std::string fraction;
  SplitDecimal(fScaled, whole, fraction);
  const QChar zero = LocaleZero(locale);
  QString out;
  if (fScaled < 0)
    out += locale.negativeSign();
  out += LocaleDigits(whole, zero);
  if (!fraction.empty()) {
    out += locale.decimalPoint();
    out += LocaleDigits(fraction, zero);
  }
  return out;
}

QString TCurrency::ToCurrencyString(const QLocale &locale) const
{
  // The locale's currency decimals: count the zeros after the separator in
  // its rendering of one unit.
  const QString one = locale.toString(1);
  const QString probe = locale.toCurrencyString(1.0);
  int decimals = 0;
  const qsizetype at = probe.indexOf(one);
  if (at >= 0 && StartsWith(probe, at + one.size(), locale.decimalPoint())) {
    qsizetype p = at + one.size() + locale.decimalPoint().size();
    const QChar zero = LocaleZero(locale);
    while (p < probe.size() && (probe.at(p) == zero || probe.at(p) == u'0')) {
      ++decimals;
      ++p;
    }
  }
  decimals = qBound(0, decimals, 4);

  // Round the exact value to those decimals, half away from zero.
  std::int64_t unit = 1;
  for (int k = decimals; k < 4; ++k)
    unit *= 10;
  const std::uint64_t magnitude = fScaled < 0 ? 0u - std::uint64_t(fScaled) : std::uint64_t(fScaled);
  std::uint64_t rounded = magnitude / std::uint64_t(unit);
  if (magnitude % std::uint64_t(unit) * 2u >= std::uint64_t(unit))
    ++rounded;
  std::uint64_t divisor = 1;
  for (int k = 0; k < decimals; ++k)
    divisor *= 10u;

  // The number in the locale's grouped form, exactly.
  QString number = locale.toString(qulonglong(rounded / divisor));
  if (decimals > 0) {
    std::string fraction = std::to_string(rounded % divisor);
    fraction.insert(0, std::size_t(decimals) - fraction.size(), '0');
    number += locale.decimalPoint();
    number += LocaleDigits(fraction, LocaleZero(locale));
  }

  // Put it into the locale's currency pattern by replacing the number in the
  // rendering of plus or minus one unit.
  const bool negative = fScaled < 0 && rounded != 0;
  const QString pattern = locale.toCurrencyString(negative ? -1.0 : 1.0, QString(), decimals);
  const QString oneNumber = locale.toString(1.0, 'f', decimals);
  const qsizetype place = pattern.indexOf(oneNumber);
  if (place < 0) {
    // A locale whose pattern does not contain its own plain number form:
    // fall back to the nearest double.
    return locale.toCurrencyString(ToDouble(), QString(), decimals);
  }
  QString out = pattern;
  out.replace(place, oneNumber.size(), number);
  return out;
}

TCurrency operator+(TCurrency a, TCurrency b)
{
  std::int64_t r = 0;
  if (__builtin_add_overflow(a.fScaled, b.fScaled, &r))
    throw EArithmeticError("Currency overflow in " + a.ToJsonText() + " + " + b.ToJsonText());
  return TCurrency::FromScaled(r);
}

TCurrency operator-(TCurrency a, TCurrency b)
{
  std::int64_t r = 0;
  if (__builtin_sub_overflow(a.fScaled, b.fScaled, &r))
    throw EArithmeticError("Currency overflow in " + a.ToJsonText() + " - " + b.ToJsonText());
  return TCurrency::FromScaled(r);
}

TCurrency TCurrency::operator-() const
{
  if (fScaled == INT64_MIN)
    throw EArithmeticError("Currency overflow in -(" + ToJsonText() + ")");
  return FromScaled(-fScaled);
}

TCurrency operator*(TCurrency a, TCurrency b)
{
  // Exact product of the scaled values carries eight decimals; drop four,
  // rounding half to even.
  const TInt128 product = TInt128(a.fScaled) * TInt128(b.fScaled);
  const TInt128 scale = TCurrency::kScale;
  TInt128 quotient = product / scale;
  const TInt128 remainder = product % scale;  // same sign as product
  const TInt128 twice = remainder < 0 ? -remainder * 2 : remainder * 2;
  if (twice > scale || (twice == scale && (quotient % 2 != 0)))
    quotient += product < 0 ? -1 : 1;
  if (quotient > INT64_MAX || quotient < INT64_MIN)
    throw EArithmeticError("Currency overflow in " + a.ToJsonText() + " * " + b.ToJsonText());
  return TCurrency::FromScaled(std::int64_t(quotient));
}

TCurrency TCurrency::Divide(TCurrency a, TCurrency b)
{
  if (b.fScaled == 0)
    throw EArithmeticError("Division by zero: " + a.ToJsonText() + " / 0");
  // The quotient of the two values, scaled: a.scaled * 10000 / b.scaled in
  // double precision (the product is exact while |a| < 2^53 / 10000, so the
  // quotient is rounded once and exact halves stay exact), then rounded to
  // the nearest integer, ties to even (nearbyint in the default mode).
  const double scaled = std::nearbyint(double(a.fScaled) * double(kScale) / double(b.fScaled));
  if (!std::isfinite(scaled) || scaled >= 9223372036854775808.0 || scaled < -9223372036854775808.0)
    throw EArithmeticError("Currency overflow in " + a.ToJsonText() + " / " + b.ToJsonText());
  return FromScaled(std::int64_t(scaled));
}
