#pragma once

#include <QDate>
#include <QString>

#include <optional>

// One element of a GS1 element string: an application identifier and its
// value, read by TGs1ElementString.
struct TGs1Element
{
  QString AI;     // "01", "10", "3103"
  QString Value;  // exactly as it stood in the code (never trimmed)
  QString Title;  // the data title printed beside it: "GTIN", "BATCH/LOT"
  // Dates (11-17): the day the value names, DD 00 read as the month's last
  // day and the century chosen by the sliding window.
  std::optional<QDate> Date;
  // Counts and decimal values (30, 37, 31nn-36nn, 390n-393n): the value as an
  // exact decimal text with "." as separator and the decimals the AI's last
  // digit gives ("001250" under 3103 is "1.250"); leading zeros of the whole
  // part dropped. Empty for other AIs.
  QString Decimal;
};
