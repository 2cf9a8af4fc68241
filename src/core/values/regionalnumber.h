#pragma once

#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// A number as the user typed it in a regional format, taken apart without
// computing its value: the one reader of typed numbers behind TCurrency's
// text conversion, the next product code and the stock cards' entries.
//
// What it reads, with `locale`'s signs, separators and digits (ASCII digits
// always count too):
//   [sign] whole digits [decimal separator fraction digits] [exponent]
// Surrounding white space is ignored. At least one digit is needed on one
// side of the decimal separator (".5" and "5." are numbers, "." is not).
// A minus is the locale's, '-' or U+2212; a plus the locale's or '+'.
// The exponent is the locale's sign or 'e'/'E', an optional sign and at
// least one digit.
//
// Group separators: only in the whole digits, each one between two digits.
// The first group has one to three digits, the group before the decimal
// separator (or the end) exactly three, any between two or three (so Indian
// grouping "12,34,567" is read too). Hence in English "1,234.5" is 1234.5
// and "12,34" is not a number; in German "1.234,5" is 1234.5 and "1.5" is
// not a number. Where the locale groups with a no-break space, a plain space
// does as well. A locale that rejects group separators (or whose group
// separator is its decimal separator) takes none.
class TRegionalNumber
{
public:
  // The parts of `text`, or nothing when it is not a number.
  static std::optional<TRegionalNumber> Read(const QString &text, const QLocale &locale);

  bool Negative() const { return fNegative; }
  // ASCII digits exactly as typed, leading zeros kept and group separators
  // left out; empty in ".5". Any length.
  const QString &Whole() const { return fWhole; }
  // ASCII digits after the decimal separator; empty in "5" and "5.".
  const QString &Fraction() const { return fFraction; }
  // Whether the whole digits were written with group separators.
  bool Grouped() const { return fGrouped; }
  // Whether an exponent was written, and its value (clamped to a billion
  // either way: anything that large is out of every range).
  bool HasExponent() const { return fHasExponent; }
  std::int64_t Exponent() const { return fExponent; }
  // A plain number: neither group separators nor an exponent.
  bool IsPlain() const { return !fGrouped && !fHasExponent; }

  // The same number in the form of a JSON number: "-0012.50e3".
  std::string ToAscii() const;

private:
  TRegionalNumber() = default;

  bool fNegative = false;
  QString fWhole;
  QString fFraction;
  bool fGrouped = false;
  bool fHasExponent = false;
  std::int64_t fExponent = 0;
};
