#pragma once

#include "values/currency.h"

#include <QLocale>
#include <QString>
#include <QtGlobal>

#include <optional>

// The regional formats of the screens: money in the regional currency format,
// quantities and stock levels in the shortest general decimal form, typed
// numbers read with the regional number format.
//
// The regional settings are read once: QLocale::system() on the first call,
// kept for the rest of the run (a change of the user's regional settings
// while the program runs is not seen). Exact: values go through TCurrency,
// never through a binary double.
class TRegional final
{
public:
  TRegional() = delete;

  // QLocale::system() as read on the first call.
  static const QLocale &Locale();

  // "$1,234.50" / "1.234,50 €": symbol and its position, grouping and the
  // currency's number of decimals (the last one rounded).
  static QString Currency(TCurrency value);
  // Shortest general form with the regional separator, no grouping:
  // "12", "2.5" ("2,5"), "-3".
  static QString Number(TCurrency value);

  // A number typed by the user (regional separators; surrounding blanks are
  // ignored), or nothing when the text (also an empty one) is not a number.
  static std::optional<TCurrency> ParseNumber(const QString &text);
  // A 32-bit whole number, optionally signed, digits only (no separators,
  // blanks or fraction), or nothing.
  static std::optional<qint32> ParseInteger(const QString &text);
};
