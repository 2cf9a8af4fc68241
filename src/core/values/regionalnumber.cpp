#include "values/regionalnumber.h"

#include <algorithm>

namespace {

constexpr std::int64_t kExponentClamp = 1'000'000'000;

bool StartsWith(const QString &text, qsizetype pos, const QString &token)
{
  return !token.isEmpty() && QStringView(text).mid(pos).startsWith(token);
}

}  // namespace

std::optional<TRegionalNumber> TRegionalNumber::Read(const QString &input, const QLocale &locale)
{
  const QString text = input.trimmed();
  const QString decimal = locale.decimalPoint();
  const QString group = locale.groupSeparator();
  const bool groupsAllowed =
    !(locale.numberOptions() & QLocale::RejectGroupSeparator) && !group.isEmpty() && group != decimal;
  const bool spaceGroups = group == QStringLiteral(u"\u00a0") || group == QStringLiteral(u"\u202f");
  const QString minus = locale.negativeSign();
  const QString plus = locale.positiveSign();
  const QString exponential = locale.exponential();
  // The locale's own digits when they are single UTF-16 units.
  const QString zeroText = locale.zeroDigit();
  const char16_t zero = zeroText.size() == 1 ? zeroText.at(0).unicode() : u'0';

  const qsizetype n = text.size();
  qsizetype pos = 0;

  // A sign at `pos`: -1 minus, +1 plus, 0 none; `pos` moves past it.
  auto readSign = [&]() -> int {
    if (StartsWith(text, pos, minus)) {
      pos += minus.size();
      return -1;
    }
    if (pos < n && (text.at(pos) == u'-' || text.at(pos) == u'\u2212')) {
      ++pos;
      return -1;
    }
    if (StartsWith(text, pos, plus)) {
      pos += plus.size();
      return 1;
    }
    if (pos < n && text.at(pos) == u'+') {
      ++pos;
      return 1;
    }
    return 0;
  };
  auto digitAt = [&](qsizetype p) -> int {
    if (p >= n)
      return -1;
    const char16_t c = text.at(p).unicode();
    if (c >= u'0' && c <= u'9')
      return c - u'0';
    if (zero != u'0' && c >= zero && c <= zero + 9)
      return c - zero;
    return -1;
  };
  auto groupAt = [&](qsizetype p) -> qsizetype {
    if (!groupsAllowed)
      return 0;
    if (StartsWith(text, p, group))
      return group.size();
    if (spaceGroups && p < n && text.at(p) == u' ')
      return 1;
    return 0;
  };

  TRegionalNumber number;
  number.fNegative = readSign() < 0;

  int groupLength = 0;  // digits in the current group
  int separators = 0;
  while (pos < n) {
    const int d = digitAt(pos);
    if (d >= 0) {
      number.fWhole += QChar(char16_t(u'0' + d));
      ++groupLength;
      ++pos;
      continue;
    }
    const qsizetype g = groupAt(pos);
    if (g > 0 && groupLength > 0 && digitAt(pos + g) >= 0) {
      if (groupLength > 3 || (separators > 0 && groupLength < 2))
        return std::nullopt;
      ++separators;
      groupLength = 0;
      pos += g;
      continue;
    }
    break;
  }
  if (separators > 0 && groupLength != 3)
    return std::nullopt;
  number.fGrouped = separators > 0;

  if (StartsWith(text, pos, decimal)) {
    pos += decimal.size();
    for (int d = digitAt(pos); d >= 0; d = digitAt(++pos))
      number.fFraction += QChar(char16_t(u'0' + d));
  }
  if (number.fWhole.isEmpty() && number.fFraction.isEmpty())
    return std::nullopt;

  if (pos < n && (StartsWith(text, pos, exponential) || text.at(pos) == u'e' || text.at(pos) == u'E')) {
    pos += StartsWith(text, pos, exponential) ? exponential.size() : 1;
    const bool negative = readSign() < 0;
    if (digitAt(pos) < 0)
      return std::nullopt;
    std::int64_t exponent = 0;
    for (int d = digitAt(pos); d >= 0; d = digitAt(++pos))
      exponent = std::min(exponent * 10 + d, kExponentClamp);
    number.fHasExponent = true;
    number.fExponent = negative ? -exponent : exponent;
  }
  if (pos != n)
    return std::nullopt;
  return number;
}

std::string TRegionalNumber::ToAscii() const
{
  std::string out;
  out.reserve(std::size_t(fWhole.size() + fFraction.size() + 16));
  if (fNegative)
    out += '-';
  out += fWhole.toStdString();
  if (!fFraction.isEmpty()) {
    out += '.';
    out += fFraction.toStdString();
  }
  if (fHasExponent) {
    out += 'e';
    out += std::to_string(fExponent);
  }
  return out;
}
