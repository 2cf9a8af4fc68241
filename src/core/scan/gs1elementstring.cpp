#include "gs1elementstring.h"

#include <QStringList>

#include <array>

namespace {

constexpr QChar kGS(0x1D);

enum class TKind {
  Numeric,       // digits only
  CheckNumeric,  // digits, the last a mod-10 check digit
  Date,          // YYMMDD
  Count,         // digits, a whole number
  Decimal,       // digits, the AI's last digit gives the decimals (0-5)
  Money,         // digits, the AI's last digit gives the decimals (0-9)
  MoneyIso,      // a 3-digit currency code, then as Money
  Text,          // the GS1 character set 82
};

struct TAiDef
{
  const char *AI;  // the AI; a trailing 'n' stands for its decimals digit
  int Min;         // the shortest value
  int Max;         // the longest value (Min == Max for a fixed length)
  TKind Kind;
  const char *Title;
};

// The AIs read here, with the GS1 format of their values.
constexpr std::array kTable{
  TAiDef{"00", 18, 18, TKind::CheckNumeric, "SSCC"},
  TAiDef{"01", 14, 14, TKind::CheckNumeric, "GTIN"},
  TAiDef{"02", 14, 14, TKind::CheckNumeric, "CONTENT"},
  TAiDef{"10", 1, 20, TKind::Text, "BATCH/LOT"},
  TAiDef{"11", 6, 6, TKind::Date, "PROD DATE"},
  TAiDef{"12", 6, 6, TKind::Date, "DUE DATE"},
  TAiDef{"13", 6, 6, TKind::Date, "PACK DATE"},
  TAiDef{"15", 6, 6, TKind::Date, "BEST BEFORE"},
  TAiDef{"16", 6, 6, TKind::Date, "SELL BY"},
  TAiDef{"17", 6, 6, TKind::Date, "USE BY"},
  TAiDef{"20", 2, 2, TKind::Numeric, "VARIANT"},
  TAiDef{"21", 1, 20, TKind::Text, "SERIAL"},
  TAiDef{"22", 1, 20, TKind::Text, "CPV"},
  TAiDef{"240", 1, 30, TKind::Text, "ADDITIONAL ID"},
  TAiDef{"241", 1, 30, TKind::Text, "CUST. PART No."},
  TAiDef{"30", 1, 8, TKind::Count, "VAR. COUNT"},
  TAiDef{"37", 1, 8, TKind::Count, "COUNT"},
  TAiDef{"390n", 1, 15, TKind::Money, "AMOUNT"},
  TAiDef{"391n", 4, 18, TKind::MoneyIso, "AMOUNT"},
  TAiDef{"392n", 1, 15, TKind::Money, "PRICE"},
  TAiDef{"393n", 4, 18, TKind::MoneyIso, "PRICE"},
  TAiDef{"400", 1, 30, TKind::Text, "ORDER NUMBER"},
  TAiDef{"401", 1, 30, TKind::Text, "GINC"},
  TAiDef{"402", 17, 17, TKind::CheckNumeric, "GSIN"},
  TAiDef{"403", 1, 30, TKind::Text, "ROUTE"},
  TAiDef{"410", 13, 13, TKind::CheckNumeric, "SHIP TO LOC"},
  TAiDef{"411", 13, 13, TKind::CheckNumeric, "BILL TO"},
  TAiDef{"412", 13, 13, TKind::CheckNumeric, "PURCHASE FROM"},
  TAiDef{"413", 13, 13, TKind::CheckNumeric, "SHIP FOR LOC"},
  TAiDef{"414", 13, 13, TKind::CheckNumeric, "LOC No."},
  TAiDef{"415", 13, 13, TKind::CheckNumeric, "PAY TO"},
  TAiDef{"416", 13, 13, TKind::CheckNumeric, "PROD/SERV LOC"},
  TAiDef{"417", 13, 13, TKind::CheckNumeric, "PARTY"},
  TAiDef{"420", 1, 20, TKind::Text, "SHIP TO POST"},
  TAiDef{"421", 4, 12, TKind::Text, "SHIP TO POST"},
  TAiDef{"422", 3, 3, TKind::Numeric, "ORIGIN"},
  TAiDef{"8005", 6, 6, TKind::Numeric, "PRICE PER UNIT"},
  TAiDef{"90", 1, 30, TKind::Text, "INTERNAL"},
};

// Titles of the measures 31nn-36nn that the screens show; the others are
// read all the same (their length is predefined), under a general title.
const char *MeasureTitle(QStringView ai3)
{
  if (ai3 == u"310")
    return "NET WEIGHT (kg)";
  if (ai3 == u"320")
    return "NET WEIGHT (lb)";
  if (ai3 == u"330")
    return "GROSS WEIGHT (kg)";
  return "MEASURE";
}

bool IsDigit(QChar c)
{
  return c >= u'0' && c <= u'9';
}

bool AllDigits(QStringView text)
{
  for (QChar c : text)
    if (!IsDigit(c))
      return false;
  return true;
}

// GS1 character set 82: the printable ASCII characters except space, # $ @
// [ \ ] ^ ` { | } ~.
bool IsCset82(QChar c)
{
  const char16_t u = c.unicode();
  if (u < 0x21 || u > 0x7A)
    return false;
  switch (u) {
  case u'#':
  case u'$':
  case u'@':
  case u'[':
  case u'\\':
  case u']':
  case u'^':
  case u'`': return false;
  default: return true;
  }
}

// The AI that starts `data`, its table entry and its length; null when none.
struct TAiMatch
{
  QString AI;
  TAiDef Def{};
  bool Found = false;
};

TAiMatch MatchAI(QStringView data)
{
  TAiMatch match;
  for (const TAiDef &def : kTable) {
    const QLatin1StringView pattern(def.AI);
    const qsizetype length = pattern.size();
    if (data.size() < length)
      continue;
    bool same = true;
    for (qsizetype i = 0; i < length && same; ++i) {
      const QChar want = pattern.at(i);
      same = want == u'n' ? IsDigit(data[i]) : data[i] == want;
    }
    if (same) {
      match.AI = data.first(length).toString();
      match.Def = def;
      match.Found = true;
      return match;
    }
  }
  // 31nn-36nn: measures, four digits of AI, six of value, the last AI digit
  // the decimals (0-5).
  if (data.size() >= 4 && AllDigits(data.first(4)) && data[0] == u'3' && data[1] >= u'1' && data[1] <= u'6' &&
      data[3] <= u'5') {
    match.AI = data.first(4).toString();
    match.Def = TAiDef{nullptr, 6, 6, TKind::Decimal, MeasureTitle(data.first(3))};
    match.Found = true;
    return match;
  }
  // 91-99: company internal information.
  if (data.size() >= 2 && data[0] == u'9' && data[1] >= u'1' && data[1] <= u'9') {
    match.AI = data.first(2).toString();
    match.Def = TAiDef{nullptr, 1, 90, TKind::Text, "INTERNAL"};
    match.Found = true;
  }
  return match;
}

// The value length of AIs with predefined length, by their first two digits
// (the GS1 table; 0 = not predefined).
int PredefinedLength(QStringView ai)
{
  const int prefix = ai.first(2).toInt();
  if (prefix == 0)
    return 18;
  if (prefix >= 1 && prefix <= 3)
    return 14;
  if (prefix == 4)
    return 16;
  if (prefix >= 11 && prefix <= 19)
    return 6;
  if (prefix == 20)
    return 2;
  if (prefix >= 31 && prefix <= 36)
    return 6;
  if (prefix == 41)
    return 13;
  return 0;
}

QString Label(const QString &ai)
{
  return u'(' + ai + u')';
}

// Whole digits with leading zeros dropped ("0" stays).
QString Whole(QStringView digits)
{
  qsizetype first = 0;
  while (first + 1 < digits.size() && digits[first] == u'0')
    ++first;
  return digits.mid(first).toString();
}

// `digits` with `decimals` of them after the point, exactly.
QString DecimalText(QStringView digits, int decimals)
{
  if (decimals == 0)
    return Whole(digits);
  QString padded = digits.toString();
  if (padded.size() <= decimals)
    padded = QString(decimals + 1 - padded.size(), u'0') + padded;
  const qsizetype point = padded.size() - decimals;
  return Whole(QStringView(padded).first(point)) + u'.' + padded.mid(point);
}

class TReader
{
public:
  TReader(TGs1Result &result, const QDate &today) : fResult(result), fToday(today) {}

  bool Fail(TGs1Error error, const QString &what)
  {
    fResult.Error = error;
    fResult.ErrorText = QStringLiteral("Invalid GS1 Code: ") + what;
    fResult.Elements.clear();
    return false;
  }

  // Checks the value against its AI and keeps the element.
  bool Add(const TAiMatch &match, const QString &value)
  {
    const TAiDef &def = match.Def;
    const QString label = Label(match.AI);
    if (value.size() < def.Min)
      return Fail(TGs1Error::CutShort, label + QStringLiteral(" Is Cut Short"));
    if (value.size() > def.Max)
      return Fail(TGs1Error::TooLong, label + QStringLiteral(" Is Too Long"));

    TGs1Element element;
    element.AI = match.AI;
    element.Value = value;
    element.Title = QString::fromLatin1(def.Title);
    const int decimals = match.AI.back().digitValue();
    switch (def.Kind) {
    case TKind::Text:
      for (QChar c : value)
        if (!IsCset82(c))
          return Fail(TGs1Error::WrongKind, label + QStringLiteral(" Holds A Character Not Allowed"));
      break;
    case TKind::Numeric:
    case TKind::CheckNumeric:
    case TKind::Count:
    case TKind::Decimal:
    case TKind::Money:
    case TKind::MoneyIso:
    case TKind::Date:
      if (!AllDigits(value))
        return Fail(TGs1Error::WrongKind, label + QStringLiteral(" Must Be Digits"));
      break;
    }
    switch (def.Kind) {
    case TKind::CheckNumeric:
      if (TGs1ElementString::CheckDigit(QStringView(value).chopped(1)) != value.back().digitValue())
        return Fail(TGs1Error::CheckDigit, QStringLiteral("Wrong Check Digit In ") + label);
      break;
    case TKind::Date: {
      const int yy = value.left(2).toInt();
      const int mm = value.mid(2, 2).toInt();
      const int dd = value.mid(4, 2).toInt();
      const int year = TGs1ElementString::Year(yy, fToday);
      if (mm < 1 || mm > 12)
        return Fail(TGs1Error::WrongKind, label + QStringLiteral(" Is Not A Date"));
      const QDate first(year, mm, 1);
      if (dd > first.daysInMonth())
        return Fail(TGs1Error::WrongKind, label + QStringLiteral(" Is Not A Date"));
      element.Date = QDate(year, mm, dd == 0 ? first.daysInMonth() : dd);
      break;
    }
    case TKind::Count: element.Decimal = Whole(value); break;
    case TKind::Decimal: element.Decimal = DecimalText(value, decimals); break;
    case TKind::Money: element.Decimal = DecimalText(value, decimals); break;
    case TKind::MoneyIso: element.Decimal = DecimalText(QStringView(value).mid(3), decimals); break;
    case TKind::Numeric:
    case TKind::Text: break;
    }
    fResult.Elements.push_back(std::move(element));
    return true;
  }

  // FNC1 separated: the identifier's implied FNC1 already taken off.
  bool ReadRaw(const QString &data)
  {
    const qsizetype n = data.size();
    qsizetype pos = 0;
    while (pos < n) {
      if (data[pos] == kGS) {
        ++pos;
        continue;
      }
      const QStringView rest = QStringView(data).mid(pos);
      const TAiMatch match = MatchAI(rest);
      if (!match.Found)
        return Fail(TGs1Error::UnknownAI, QStringLiteral("Unknown AI ") + Label(UnknownAI(rest)));
      const qsizetype start = pos + match.AI.size();
      qsizetype end = data.indexOf(kGS, start);
      if (end < 0)
        end = n;
      const int fixed = PredefinedLength(match.AI);
      if (fixed > 0 && end - start > fixed)
        end = start + fixed;
      if (!Add(match, data.mid(start, end - start)))
        return false;
      pos = end;
    }
    return true;
  }

  // "(01)05012345678900(10)AB-12": each "(" with 2-4 digits and ")" starts
  // an element; its value runs up to the next one.
  bool ReadBracketed(const QString &data)
  {
    qsizetype pos = 0;
    while (pos < data.size()) {
      const qsizetype close = AiEnd(data, pos);
      if (close < 0)
        return Fail(TGs1Error::UnknownAI, QStringLiteral("Unknown AI ") + data.mid(pos, 6));
      const QString ai = data.mid(pos + 1, close - pos - 1);
      const TAiMatch match = MatchAI(ai);
      if (!match.Found || match.AI != ai)
        return Fail(TGs1Error::UnknownAI, QStringLiteral("Unknown AI ") + Label(ai));
      qsizetype next = close + 1;
      while (next < data.size() && AiEnd(data, next) < 0)
        ++next;
      const QString value = data.mid(close + 1, next - close - 1);
      const int fixed = PredefinedLength(ai);
      if (fixed > 0 && value.size() > fixed)
        return Fail(TGs1Error::TooLong, Label(ai) + QStringLiteral(" Is Too Long"));
      if (!Add(match, value))
        return false;
      pos = next;
    }
    return true;
  }

  // The position of ")" when data[pos] starts "(" + 2-4 digits + ")", else -1.
  static qsizetype AiEnd(const QString &data, qsizetype pos)
  {
    if (pos >= data.size() || data[pos] != u'(')
      return -1;
    qsizetype i = pos + 1;
    while (i < data.size() && i - pos - 1 < 4 && IsDigit(data[i]))
      ++i;
    const qsizetype digits = i - pos - 1;
    if (digits < 2 || i >= data.size() || data[i] != u')')
      return -1;
    return i;
  }

private:
  // What an unknown AI is shown as: where it cannot end, its first two
  // characters and an ellipsis.
  static QString UnknownAI(QStringView rest)
  {
    return rest.first(std::min<qsizetype>(rest.size(), 2)).toString() + QStringLiteral("…");
  }

  TGs1Result &fResult;
  QDate fToday;
};

// A symbology identifier: "]", a letter, a modifier character (digit or
// letter).
bool HasIdentifier(const QString &code)
{
  return code.size() >= 3 && code[0] == u']' && code[1].isLetter() && code[1].unicode() < 0x80 &&
    code[2].isLetterOrNumber() && code[2].unicode() < 0x80;
}

QString PlainName(const QString &identifier)
{
  static const QList<std::pair<QString, QString>> names{
    {QStringLiteral("]E0"), QStringLiteral("EAN-13/UPC-A")}, {QStringLiteral("]E4"), QStringLiteral("EAN-8")},
    {QStringLiteral("]C0"), QStringLiteral("Code 128")},     {QStringLiteral("]A0"), QStringLiteral("Code 39")},
    {QStringLiteral("]I0"), QStringLiteral("ITF")},          {QStringLiteral("]Q1"), QStringLiteral("QR Code")},
    {QStringLiteral("]D1"), QStringLiteral("Data Matrix")},  {QStringLiteral("]d1"), QStringLiteral("Data Matrix")},
  };
  for (const auto &[id, name] : names)
    if (id == identifier)
      return name;
  return QStringLiteral("Identifier ") + identifier;
}

// The GS1 symbol named by an identifier (forced capitals allowed), or empty.
QString Gs1Name(const QString &identifier)
{
  const QString upper = identifier.toUpper();
  if (upper == u"]C1")
    return QStringLiteral("GS1-128");
  if (upper == u"]E0")
    return QStringLiteral("GS1 DataBar");
  if (upper == u"]D2")
    return QStringLiteral("GS1 DataMatrix");
  if (upper == u"]Q3")
    return QStringLiteral("GS1 QR Code");
  return {};
}

bool IsEan13(QStringView digits)
{
  return digits.size() == 13 && AllDigits(digits) &&
    TGs1ElementString::CheckDigit(digits.first(12)) == digits[12].digitValue();
}

}  // namespace

QString TGs1ElementString::Raw(const std::vector<TGs1Element> &elements)
{
  QString raw;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    raw += elements[i].AI + elements[i].Value;
    if (i + 1 < elements.size() && PredefinedLength(elements[i].AI) == 0)
      raw += kGS;
  }
  return raw;
}

int TGs1ElementString::CheckDigit(QStringView digits)
{
  int sum = 0;
  int weight = 3;
  for (qsizetype i = digits.size() - 1; i >= 0; --i) {
    sum += digits[i].digitValue() * weight;
    weight = 4 - weight;
  }
  return (10 - sum % 10) % 10;
}

int TGs1ElementString::Year(int yy, const QDate &today)
{
  const int current = today.year();
  const int century = current - current % 100;
  const int difference = yy - current % 100;
  if (difference >= 51)
    return century - 100 + yy;
  if (difference <= -50)
    return century + 100 + yy;
  return century + yy;
}

TGs1Result TGs1ElementString::Read(const QString &scanned, const QDate &today)
{
  TGs1Result result;
  result.Received = scanned;
  result.Symbology = QStringLiteral("None");
  QString rest = scanned;

  if (HasIdentifier(scanned)) {
    result.Identifier = scanned.left(3);
    rest = scanned.mid(3);
    const QString gs1Name = Gs1Name(result.Identifier);
    const bool eanOrDataBar = result.Identifier.toUpper() == u"]E0";
    if (gs1Name.isEmpty() || (eanOrDataBar && IsEan13(rest))) {
      result.Symbology = eanOrDataBar ? QStringLiteral("EAN-13/UPC-A") : PlainName(result.Identifier);
      result.Data = rest;
      return result;
    }
    result.Symbology = gs1Name;
  } else if (scanned.contains(kGS)) {
    result.Symbology = QStringLiteral("GS1 (separators, no identifier)");
  } else if (TReader::AiEnd(scanned, 0) >= 0) {
    result.Symbology = QStringLiteral("GS1 (printed form)");
    result.IsGs1 = true;
    result.Data = scanned;
    TReader reader(result, today);
    reader.ReadBracketed(scanned);
    return result;
  } else {
    result.Data = scanned;
    return result;
  }

  result.IsGs1 = true;
  // Some scanners send the leading FNC1 as a GS too.
  while (rest.startsWith(kGS))
    rest.remove(0, 1);
  result.Data = rest;
  TReader reader(result, today);
  if (rest.isEmpty())
    reader.Fail(TGs1Error::NoData, QStringLiteral("No Data"));
  else
    reader.ReadRaw(rest);
  return result;
}
