#pragma once

#include "gs1result.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

// The characters a part of a GS1 value may hold.
enum class TGs1Charset {
  Numeric,  // digits
  Cset82,   // GS1 character set 82: ! " % & ' ( ) * + , - . / 0-9 : ; < = > ? A-Z _ a-z
  Cset39,   // GS1 character set 39: # - / 0-9 A-Z
  Cset64,   // GS1 character set 64 (file-safe base64): - 0-9 A-Z _ a-z, = as padding at the end
};

// A rule over the content of a part, beyond its characters and length.
enum class TGs1Rule {
  None,
  CheckDigit,     // the last digit is the GS1 mod-10 check digit of the part
  CheckPair,      // the last two characters are the GS1 check character pair of the whole part
  Date,           // YYMMDD, a day that exists
  DateOrMonth,    // YYMMDD, DD 00 naming the whole month (read as its last day)
  Time,           // HHMM
  Hour,           // HH
  MinuteSecond,   // MM or MMSS (empty allowed when optional)
  LongDate,       // YYYYMMDD
  LongDateTime,   // YYYYMMDDHHMM
  Country,        // an ISO 3166-1 numeric country code
  Countries,      // one to five ISO 3166-1 numeric country codes one after another
  Currency,       // an ISO 4217 numeric currency code
  CountryAlpha2,  // an ISO 3166-1 alpha-2 country code
  YesNo,          // 0 or 1
  Iban,           // an IBAN (ISO 13616: country, mod-97 check)
  LatLong,        // latitude and longitude, ten digits each, in range
  NoLeadingZero,  // a number written without leading zeros
  Pieces,         // piece number and total, two digits each: 01 <= piece <= total
  Minus,          // the single character "-" (a negative temperature)
  Slash,          // the single character "/"
  BiologicalSex,  // ISO/IEC 5218: 0, 1, 2 or 9
};

// One part of an AI's value: what GS1 writes as "N6", "X..20", "N3+N..12".
struct TGs1Part
{
  TGs1Charset Charset = TGs1Charset::Numeric;
  int Min = 0;  // 0: the part may be left out (only at the end)
  int Max = 0;
  TGs1Rule Rule = TGs1Rule::None;
};

// What the digits of a value amount to, for counts, measures and amounts.
enum class TGs1Number {
  None,
  Whole,         // a count
  Decimals,      // the AI's last digit is the number of decimals
  AfterCurrency  // a 3-digit currency code, then as Decimals
};

// One AI of the GS1 General Specifications.
struct TGs1Ai
{
  QString AI;     // "3103"
  QString Title;  // GS1's data title: "NET WEIGHT (kg)"
  std::vector<TGs1Part> Parts;
  TGs1Number Number = TGs1Number::None;
  int MinLength = 0;  // of the whole value
  int MaxLength = 0;
  // Written without a separator after it: the GS1 table of predefined
  // lengths by the AI's first two digits (00-04, 11-20, 31-36, 41).
  bool Predefined = false;
};

// The GS1 Application Identifiers with the format of their values, and the
// rules between the AIs of one code. Written from the facts of the GS1
// General Specifications (the AI definitions and the rules for using them
// together) and the GS1 Digital Link URI syntax (primary keys and their
// qualifiers).
class TGs1AiTable final
{
public:
  TGs1AiTable() = delete;

  // The AI `ai` exactly ("3103"), or null when GS1 defines no such AI.
  static const TGs1Ai *Find(QStringView ai);
  // The AI that begins `data` (GS1 AIs are prefix-free), or null.
  static const TGs1Ai *Match(QStringView data);
  // Every AI defined, in numerical order (a family such as 310n as each of
  // its members).
  static QStringList All();

  // Checks `element.Value` against its AI (`element.AI` must be defined)
  // and fills in the derived fields (Title, Date, Decimal). Returns
  // TGs1Error::None or the fault, with `text` naming it
  // ("(17) Is Not A Date").
  static TGs1Error CheckValue(TGs1Element &element, const QDate &today, QString &text);

  // The rules between the elements of one code: a repeated AI must repeat
  // its value (equal repeats are dropped here, the first kept), AIs that
  // carry the same fact must not meet, and an AI that GS1 allows only with
  // another must have it. Returns the first fault, with `text` naming the
  // AIs concerned.
  static TGs1Error CheckTogether(std::vector<TGs1Element> &elements, QString &text);

  // GS1 Digital Link: whether `ai` is a primary key of a URI path, and
  // whether `qualifiers` (in the order of the path) may follow it.
  static bool IsPrimaryKey(QStringView ai);
  static bool AreQualifiers(QStringView key, const QStringList &qualifiers);

  // The GS1 check character pair of `text` (characters of set 82).
  static QString CheckPair(QStringView text);
  // The mod-10 check digit of GTINs, GLNs, SSCCs over `digits` (which hold
  // no check digit); `digits` must be decimal digits.
  static int CheckDigit(QStringView digits);
};
