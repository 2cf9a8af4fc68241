// Fuzz target: the fixed-point value TCurrency (text parsing, writing and
// checked arithmetic).
//
// Input: one mode byte (taken modulo 4), then the payload.
//   'd' (0): JSON number text, FromJsonNumber, checked against an
//            independent decimal reader (exact value, ties to even, range).
//   'a' (1): two JSON numbers separated by one space: arithmetic on them.
//   'r' (2): regional text in several locales (C, German, French, Swiss
//            German, Arabic with its own digits, English India).
//   'w' (3): raw bytes: two 64-bit scaled values for the arithmetic and one
//            double for FromDouble.
//
// Checks besides the sanitizers: results equal the reference; text written
// by ToJsonText / ToString reads back to the same value; FromText and
// TryFromText agree; arithmetic raises EArithmeticError exactly when the
// exact result leaves the 64-bit range (and on division by zero), and is
// otherwise exact (sum, difference, product ties to even) or within one
// unit in the last place (quotient, computed in double precision).
#include "values/currency.h"
#include "values/earithmeticerror.h"
#include "values/econverterror.h"

#include <QLocale>
#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

__extension__ typedef __int128 TInt128;
__extension__ typedef unsigned __int128 TUInt128;

constexpr TInt128 kMin = INT64_MIN;
constexpr TInt128 kMax = INT64_MAX;

[[noreturn]] void Fail(const char *what, const std::string &detail)
{
  std::fprintf(stderr, "fuzz_currency: %s: %s\n", what, detail.c_str());
  std::abort();
}

std::string Str(TInt128 v)
{
  if (v == 0)
    return "0";
  const bool negative = v < 0;
  TUInt128 m = negative ? TUInt128(0) - TUInt128(v) : TUInt128(v);
  std::string s;
  while (m > 0) {
    s.insert(s.begin(), char('0' + int(m % 10)));
    m /= 10;
  }
  return negative ? "-" + s : s;
}

// ------------------------------------------------------ reference reader --

enum class EResult { Ok, Invalid, OutOfRange };

bool Digit(char c)
{
  return c >= '0' && c <= '9';
}

// The value of text (sign, digits with at most one '.', at least one digit,
// optional exponent) scaled by 10^4 and rounded half to even, by moving the
// decimal point in the digit string.
EResult Reference(std::string_view text, std::int64_t &out)
{
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    negative = text[i++] == '-';
  std::string mantissa;
  std::int64_t integerDigits = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    if (Digit(text[i])) {
      mantissa += text[i];
      if (!point)
        ++integerDigits;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (mantissa.empty())
    return EResult::Invalid;
  std::int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool expNegative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
      expNegative = text[i++] == '-';
    if (i == text.size() || !Digit(text[i]))
      return EResult::Invalid;
    for (; i < text.size() && Digit(text[i]); ++i)
      exponent = std::min<std::int64_t>(exponent * 10 + (text[i] - '0'), 1'000'000'000'000);
    if (expNegative)
      exponent = -exponent;
  }
  if (i != text.size())
    return EResult::Invalid;

  if (mantissa.find_first_not_of('0') == std::string::npos) {
    out = 0;
    return EResult::Ok;
  }
  // Decimal point of the scaled value, counted in mantissa digits.
  const std::int64_t pointAt = integerDigits + exponent + 4;
  const std::int64_t length = std::int64_t(mantissa.size());
  if (pointAt > length + 40)
    return EResult::OutOfRange;  // at least 40 digits before the point
  std::string whole;
  char firstDropped = '0';
  bool restNonZero = false;
  if (pointAt <= 0) {
    firstDropped = pointAt == 0 ? mantissa[0] : '0';
    restNonZero = pointAt == 0 ? mantissa.find_first_not_of('0', 1) != std::string::npos : true;
  } else if (pointAt >= length) {
    whole = mantissa + std::string(std::size_t(pointAt - length), '0');
  } else {
    whole = mantissa.substr(0, std::size_t(pointAt));
    firstDropped = mantissa[std::size_t(pointAt)];
    restNonZero = mantissa.find_first_not_of('0', std::size_t(pointAt) + 1) != std::string::npos;
  }
  TUInt128 magnitude = 0;
  for (char c : whole) {
    magnitude = magnitude * 10 + unsigned(c - '0');
    if (magnitude > (TUInt128(1) << 64))
      return EResult::OutOfRange;
  }
  const bool up = firstDropped > '5' || (firstDropped == '5' && (restNonZero || magnitude % 2 == 1));
  if (up)
    ++magnitude;
  const TInt128 value = negative ? -TInt128(magnitude) : TInt128(magnitude);
  if (value < kMin || value > kMax)
    return EResult::OutOfRange;
  out = std::int64_t(value);
  return EResult::Ok;
}

EResult Parse(std::string_view text, TCurrency &out)
{
  try {
    out = TCurrency::FromJsonNumber(text);
    return EResult::Ok;
  } catch (const EConvertError &e) {
    // The message quotes the text, so compare it whole. what() ends at a
    // NUL byte, but a text with one is never a number anyway.
    if (text.find('\0') != std::string_view::npos)
      return EResult::Invalid;
    const std::string quoted = "'" + std::string(text) + "'";
    const auto same = [&](const std::string &expected) { return std::strcmp(e.what(), expected.c_str()) == 0; };
    if (same(quoted + " is out of range for a currency value"))
      return EResult::OutOfRange;
    if (!same(quoted + " is not a valid number"))
      Fail("unexpected conversion message", e.what());
    return EResult::Invalid;
  }
}

void CheckJsonNumber(std::string_view text)
{
  TCurrency value;
  const EResult got = Parse(text, value);
  std::int64_t expected = 0;
  const EResult want = Reference(text, expected);
  if (got != want)
    Fail("FromJsonNumber outcome differs from the reference", std::string(text));
  if (got != EResult::Ok)
    return;
  if (value.Scaled() != expected)
    Fail("FromJsonNumber value differs from the reference",
         std::string(text) + " -> " + std::to_string(value.Scaled()) + ", want " + std::to_string(expected));

  const std::string written = value.ToJsonText();
  TCurrency back;
  if (Parse(written, back) != EResult::Ok || back != value)
    Fail("ToJsonText does not read back", std::string(text) + " -> " + written);
  // Shortest form: no trailing zero after a point, no "-0".
  if ((written.find('.') != std::string::npos && written.back() == '0') || written == "-0")
    Fail("ToJsonText is not the shortest form", written);
}

// ----------------------------------------------------- regional texts --

const std::vector<QLocale> &Locales()
{
  static const std::vector<QLocale> locales = {
    QLocale::c(),
    QLocale(QLocale::German, QLocale::Germany),
    QLocale(QLocale::French, QLocale::France),       // narrow no-break space groups
    QLocale(QLocale::German, QLocale::Switzerland),  // apostrophe groups
    QLocale(QLocale::Arabic, QLocale::Egypt),        // Arabic-Indic digits and signs
    QLocale(QLocale::English, QLocale::India),       // groups of two
  };
  return locales;
}

void CheckRegional(const QString &text)
{
  for (const QLocale &locale : Locales()) {
    const std::optional<TCurrency> tried = TCurrency::TryFromText(text, locale);
    std::optional<TCurrency> thrown;
    try {
      thrown = TCurrency::FromText(text, locale);
    } catch (const EConvertError &) {
    }
    if (tried != thrown)
      Fail("TryFromText and FromText disagree", text.toStdString() + " in " + locale.name().toStdString());
    if (!tried)
      continue;
    const QString shown = tried->ToString(locale);
    const std::optional<TCurrency> back = TCurrency::TryFromText(shown, locale);
    if (back != tried)
      Fail("ToString does not read back",
           text.toStdString() + " -> " + shown.toStdString() + " in " + locale.name().toStdString());
    (void)tried->ToCurrencyString(locale);
  }

  // Plain ASCII without blanks: the C locale reads what the JSON reader
  // reads, and German reads the same text with ',' for '.'.
  const std::string ascii = text.toStdString();
  for (char c : ascii)
    if (c <= ' ' || c > '~' || c == ',')
      return;
  TCurrency json;
  const EResult want = Parse(ascii, json);
  const std::optional<TCurrency> c = TCurrency::TryFromText(text, QLocale::c());
  if ((want == EResult::Ok) != c.has_value() || (c && *c != json))
    Fail("C locale differs from the JSON reader", ascii);
  if (ascii.find('.') == std::string::npos) {
    const std::optional<TCurrency> german = TCurrency::TryFromText(text, Locales()[1]);
    if ((want == EResult::Ok) != german.has_value() || (german && *german != json))
      Fail("German differs from the JSON reader (no separators)", ascii);
  } else {
    QString swapped = text;
    swapped.replace(QLatin1Char('.'), QLatin1Char(','));
    const std::optional<TCurrency> german = TCurrency::TryFromText(swapped, Locales()[1]);
    if ((want == EResult::Ok) != german.has_value() || (german && *german != json))
      Fail("German differs from the JSON reader", ascii);
  }
}

// ---------------------------------------------------------- arithmetic --

template <class Op> std::optional<TCurrency> Try(Op op)
{
  try {
    return op();
  } catch (const EArithmeticError &) {
    return std::nullopt;
  }
}

void Expect(const char *what, TCurrency a, TCurrency b, const std::optional<TCurrency> &got, TInt128 exact)
{
  const bool fits = exact >= kMin && exact <= kMax;
  if (got.has_value() != fits || (got && TInt128(got->Scaled()) != exact))
    Fail(what,
         std::to_string(a.Scaled()) + ", " + std::to_string(b.Scaled()) + " -> " +
           (got ? std::to_string(got->Scaled()) : std::string("error")) + ", want " + Str(exact));
}

// Rounds n / d (d > 0) to the nearest integer, ties to even.
TInt128 RoundDiv(TInt128 n, TInt128 d)
{
  const bool negative = n < 0;
  const TUInt128 m = negative ? TUInt128(0) - TUInt128(n) : TUInt128(n);
  TUInt128 q = m / TUInt128(d);
  const TUInt128 r = m % TUInt128(d);
  if (2 * r > TUInt128(d) || (2 * r == TUInt128(d) && q % 2 == 1))
    ++q;
  return negative ? -TInt128(q) : TInt128(q);
}

void CheckArithmetic(TCurrency a, TCurrency b)
{
  const TInt128 x = a.Scaled();
  const TInt128 y = b.Scaled();
  Expect("sum", a, b, Try([&] { return a + b; }), x + y);
  Expect("difference", a, b, Try([&] { return a - b; }), x - y);
  Expect("negation", a, a, Try([&] { return -a; }), -x);
  Expect("compound sum", a, b, Try([&] {
           TCurrency c = a;
           c += b;
           return c;
         }),
         x + y);
  Expect("product", a, b, Try([&] { return a * b; }), RoundDiv(x * y, TCurrency::kScale));

  const std::optional<TCurrency> quotient = Try([&] { return TCurrency::Divide(a, b); });
  if (y == 0) {
    if (quotient)
      Fail("division by zero gave a value", std::to_string(a.Scaled()));
    return;
  }
  const TInt128 n = x * TCurrency::kScale;
  const TInt128 exact = y > 0 ? RoundDiv(n, y) : RoundDiv(-n, -y);
  const TInt128 limit = TInt128(1) << 62;
  if (exact > kMax + 2 || exact < kMin - 2) {
    if (quotient)
      Fail("quotient out of range gave a value", std::to_string(a.Scaled()) + " / " + std::to_string(b.Scaled()));
  } else if (exact < limit && exact > -limit) {
    const TInt128 error = quotient ? TInt128(quotient->Scaled()) - exact : 0;
    // Exact up to the double rounding while the scaled dividend is exact.
    const bool exactDividend = n < (TInt128(1) << 53) && n > -(TInt128(1) << 53);
    if (!quotient || (exactDividend && (error > 1 || error < -1)))
      Fail("quotient",
           std::to_string(a.Scaled()) + " / " + std::to_string(b.Scaled()) + " -> " +
             (quotient ? std::to_string(quotient->Scaled()) : std::string("error")) + ", want " + Str(exact));
  }
}

void CheckFromDouble(double value)
{
  std::optional<TCurrency> got;
  try {
    got = TCurrency::FromDouble(value);
  } catch (const EConvertError &) {
  }
  const double scaled = value * 1e4;
  const bool inside = std::isfinite(scaled) && std::fabs(scaled) < 9.2e18;
  if (inside != got.has_value() && std::fabs(scaled) < 9.2e18)
    Fail("FromDouble refused a value in range", std::to_string(value));
  if (!std::isfinite(value) && got)
    Fail("FromDouble took a NaN or infinity", std::to_string(value));
  if (got && inside && std::fabs(double(got->Scaled()) - scaled) > 0.5 + std::fabs(scaled) * 1e-15)
    Fail("FromDouble is not the nearest value", std::to_string(value));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
  if (size < 1)
    return 0;
  const char *text = reinterpret_cast<const char *>(data) + 1;
  const std::size_t length = size - 1;
  switch (data[0] % 4u) {
  case 0:  // 'd'
    CheckJsonNumber(std::string_view(text, length));
    break;
  case 1: {  // 'a'
    const std::string_view both(text, length);
    const std::size_t space = both.find(' ');
    if (space == std::string_view::npos)
      return 0;
    TCurrency a;
    TCurrency b;
    if (Parse(both.substr(0, space), a) != EResult::Ok || Parse(both.substr(space + 1), b) != EResult::Ok)
      return 0;
    CheckArithmetic(a, b);
    break;
  }
  case 2:  // 'r'
    CheckRegional(QString::fromUtf8(text, qsizetype(length)));
    break;
  case 3: {  // 'w'
    std::int64_t raw[2] = {0, 0};
    std::memcpy(raw, text, std::min(length, sizeof raw));
    CheckArithmetic(TCurrency::FromScaled(raw[0]), TCurrency::FromScaled(raw[1]));
    double value = 0;
    std::memcpy(&value, text, std::min(length, sizeof value));
    CheckFromDouble(value);
    break;
  }
  }
  return 0;
}
