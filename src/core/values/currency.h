#pragma once

#include <QLocale>
#include <QString>

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Money and quantities: a signed 64-bit integer scaled by 10000, so exactly
// four decimal places (12.5 is held as 125000). Text conversions are exact and
// never go through a binary floating-point round trip.
//
// Rounding: wherever a value has more than four decimals (a JSON number such
// as 0.33333, typed text, a product of two values, a quotient) it is rounded
// to the nearest 0.0001, ties to the even neighbour (0.00005 -> 0.0000,
// 0.00015 -> 0.0002).
//
// Errors: text that is not a number, or a value beyond the 64-bit range after
// scaling, raises EConvertError naming the text; arithmetic that overflows or
// divides by zero raises EArithmeticError. Nothing wraps around silently.
class TCurrency
{
public:
  static constexpr std::int64_t kScale = 10000;

  constexpr TCurrency() = default;
  static constexpr TCurrency FromScaled(std::int64_t scaled)
  {
    TCurrency c;
    c.fScaled = scaled;
    return c;
  }
  // Whole units; raises EArithmeticError when whole * 10000 does not fit.
  static constexpr TCurrency FromInt(std::int64_t whole)
  {
    if (whole > INT64_MAX / kScale || whole < INT64_MIN / kScale)
      ThrowOutOfRange(whole);
    return FromScaled(whole * kScale);
  }

  // A JSON number's text exactly as it appeared on the wire: "12.50",
  // "-3.25", "1.0E+2", "7". Raises EConvertError.
  static TCurrency FromJsonNumber(std::string_view text);
  // Text typed by the user in the regional number format of `locale`, read
  // by TRegionalNumber: its decimal separator, optional group separators,
  // its signs and digits; an exponent is accepted too. Surrounding white
  // space is ignored; empty text is not a number. Raises EConvertError.
  static TCurrency FromText(const QString &text, const QLocale &locale = QLocale::system());
  static std::optional<TCurrency> TryFromText(const QString &text, const QLocale &locale = QLocale::system());
  // Nearest fixed-point value (ties to even). Raises EConvertError for NaN,
  // infinities and values out of range.
  static TCurrency FromDouble(double value);

  constexpr std::int64_t Scaled() const { return fScaled; }
  constexpr bool IsZero() const { return fScaled == 0; }
  // The nearest double (exact for |value| < 2^53 / 10000 in the sense that it
  // is the double closest to the decimal value).
  double ToDouble() const;
  // Integer part, truncated toward zero.
  constexpr std::int64_t Trunc() const { return fScaled / kScale; }

  // Shortest exact decimal text with "." as separator, as written to JSON:
  // "12.5", "0", "-3.25", "-0.0001".
  std::string ToJsonText() const;
  // Shortest general form in the regional format, no group separators:
  // "12.5" (English), "12,5" (German), "3".
  QString ToString(const QLocale &locale = QLocale::system()) const;
  // The regional currency format (symbol, grouping, the locale's currency
  // decimals), built from the exact value; half-way values are rounded away
  // from zero to the currency's decimals.
  QString ToCurrencyString(const QLocale &locale = QLocale::system()) const;

  // Checked arithmetic (EArithmeticError on overflow).
  friend TCurrency operator+(TCurrency a, TCurrency b);
  friend TCurrency operator-(TCurrency a, TCurrency b);
  TCurrency operator-() const;
  TCurrency &operator+=(TCurrency other) { return *this = *this + other; }
  TCurrency &operator-=(TCurrency other) { return *this = *this - other; }
  // Exact product rounded to four decimals, ties to even.
  friend TCurrency operator*(TCurrency a, TCurrency b);
  // a / b computed in double precision from the two values, the scaled result
  // rounded to the nearest integer, ties to even. EArithmeticError when b is
  // zero or the quotient does not fit.
  static TCurrency Divide(TCurrency a, TCurrency b);

  friend constexpr bool operator==(TCurrency a, TCurrency b) = default;
  friend constexpr auto operator<=>(TCurrency a, TCurrency b) = default;

private:
  [[noreturn]] static void ThrowOutOfRange(std::int64_t whole);

  std::int64_t fScaled = 0;
};
