#pragma once

#include <QLocale>
#include <QString>

// The next product code taken from a quantity or price field.
//
// A barcode scanned into a quantity or price field arrives there as a large
// number. When the number fails the settings' test (TConfig::IsValidQty or
// IsValidPrice), the current item is written with a quantity of 1 (or without
// a price) and the whole part of the number is looked up as the next product
// code.
//
// That code is the whole part EXACTLY as it was entered: leading zeros and a
// minus kept, any length, never squeezed through a 32-bit integer. A leading
// plus is the number's sign only and is not part of the code.
//   "0004006381333931"  -> "0004006381333931"
//   "+0004006381333931" -> "0004006381333931"
//   "-12.5"             -> "-12"        ("-12,5" with a German locale)
//   " 5012 "            -> "5012"       (surrounding blanks dropped)
//   "1,234.5"           -> "1234"       (group separators dropped)
// Returns an empty string when there is no next code: the whole part is zero
// ("0.5", "000", ".5") or the text is not a number as TRegionalNumber reads
// it ("12,34" in English: group separators only in proper groups). A number written with an
// exponent ("1e5") gives its value's whole part in plain digits ("100000").
//
// `entered` is the field's text as typed, `locale` the regional format it was
// read with (TRegional::Locale() on the screens).
QString NextProductCode(const QString &entered, const QLocale &locale);
