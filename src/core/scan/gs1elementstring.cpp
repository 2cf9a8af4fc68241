#include "gs1elementstring.h"

#include "gs1aitable.h"
#include "gs1digitallink.h"

#include <QStringList>

#include <array>

namespace {

constexpr QChar kGS(0x1D);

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

QString Label(const QString &ai)
{
  return u'(' + ai + u')';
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
  bool Add(const QString &ai, const QString &value)
  {
    TGs1Element element;
    element.AI = ai;
    element.Value = value;
    QString text;
    const TGs1Error error = TGs1AiTable::CheckValue(element, fToday, text);
    if (error != TGs1Error::None)
      return Fail(error, text);
    fResult.Elements.push_back(std::move(element));
    return true;
  }

  // The rules between the elements, once all are read.
  bool CheckTogether()
  {
    QString text;
    const TGs1Error error = TGs1AiTable::CheckTogether(fResult.Elements, text);
    return error == TGs1Error::None || Fail(error, text);
  }

  // Elements read elsewhere (a Digital Link), checked one by one.
  bool AddAll(const std::vector<TGs1Element> &elements)
  {
    for (const TGs1Element &element : elements)
      if (!Add(element.AI, element.Value))
        return false;
    return CheckTogether();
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
      const TGs1Ai *ai = TGs1AiTable::Match(rest);
      if (!ai)
        return Fail(TGs1Error::UnknownAI, QStringLiteral("Unknown AI ") + Label(UnknownAI(rest)));
      const qsizetype start = pos + ai->AI.size();
      qsizetype end = data.indexOf(kGS, start);
      if (end < 0)
        end = n;
      if (ai->Predefined && end - start > ai->MaxLength)
        end = start + ai->MaxLength;
      if (!Add(ai->AI, data.mid(start, end - start)))
        return false;
      pos = end;
    }
    return CheckTogether();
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
      if (!TGs1AiTable::Find(ai))
        return Fail(TGs1Error::UnknownAI, QStringLiteral("Unknown AI ") + Label(ai));
      qsizetype next = close + 1;
      while (next < data.size() && AiEnd(data, next) < 0)
        ++next;
      if (!Add(ai, data.mid(close + 1, next - close - 1)))
        return false;
      pos = next;
    }
    return CheckTogether();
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
    const TGs1Ai *ai = TGs1AiTable::Find(elements[i].AI);
    if (i + 1 < elements.size() && !(ai && ai->Predefined))
      raw += kGS;
  }
  return raw;
}

int TGs1ElementString::CheckDigit(QStringView digits)
{
  return TGs1AiTable::CheckDigit(digits);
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

TGs1Result TGs1ElementString::Read(const QString &scanned, const QDate &today, TPlainCodeCase plainCase)
{
  TGs1Result result;
  result.Received = scanned;
  result.Symbology = QStringLiteral("None");
  QString rest = scanned;
  bool plainIdentifier = false;

  if (HasIdentifier(scanned)) {
    result.Identifier = scanned.left(3);
    rest = scanned.mid(3);
    const QString gs1Name = Gs1Name(result.Identifier);
    const bool eanOrDataBar = result.Identifier.toUpper() == u"]E0";
    plainIdentifier = gs1Name.isEmpty() || (eanOrDataBar && IsEan13(rest));
    result.Symbology = !plainIdentifier ? gs1Name
      : eanOrDataBar                    ? QStringLiteral("EAN-13/UPC-A")
                                        : PlainName(result.Identifier);
  }

  TReader reader(result, today);
  if (result.Identifier.isEmpty() || plainIdentifier) {
    std::vector<TGs1Element> linked;
    TGs1Error error = TGs1Error::None;
    QString text;
    switch (TGs1DigitalLink::Read(rest, linked, error, text)) {
    case TGs1DigitalLink::TOutcome::NotDigitalLink: break;
    case TGs1DigitalLink::TOutcome::Fault:
      result.IsGs1 = true;
      result.Symbology = QStringLiteral("GS1 Digital Link");
      reader.Fail(error, text);
      return result;
    case TGs1DigitalLink::TOutcome::Read:
      result.IsGs1 = true;
      result.Symbology = QStringLiteral("GS1 Digital Link");
      if (reader.AddAll(linked))
        result.Data = Raw(result.Elements);
      return result;
    }
    const bool plain = plainIdentifier || (!scanned.contains(kGS) && TReader::AiEnd(scanned, 0) < 0);
    if (plain) {
      result.Data = plainCase == TPlainCodeCase::Upper ? rest.toUpper() : rest;
      return result;
    }
    if (!scanned.contains(kGS)) {
      result.Symbology = QStringLiteral("GS1 (printed form)");
      result.IsGs1 = true;
      result.Data = scanned;
      reader.ReadBracketed(scanned);
      return result;
    }
    result.Symbology = QStringLiteral("GS1 (separators, no identifier)");
  }

  result.IsGs1 = true;
  // Some scanners send the leading FNC1 as a GS too.
  while (rest.startsWith(kGS))
    rest.remove(0, 1);
  result.Data = rest;
  if (rest.isEmpty())
    reader.Fail(TGs1Error::NoData, QStringLiteral("No Data"));
  else
    reader.ReadRaw(rest);
  return result;
}
