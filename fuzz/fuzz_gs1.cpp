// Fuzz target: the reader of scanned codes, TGs1ElementString.
//
// Input: the scanned code as UTF-8 (invalid sequences become U+FFFD, as a
// key stream would never give them but a paste might).
//
// Checks besides the sanitizers: the code is kept as received; an error has
// its "Invalid GS1 Code: " text and no elements; a plain code is sent as it
// stands without its identifier. A GS1 code read without error gives the
// same elements again when written as a scanner sends it (]C1, GS
// separators) and read back, and when written in the printed form and read
// back, unless a value holds what looks like the next bracketed AI
// ("(10)A(17)B" cannot be told apart from two elements). Every date exists,
// every check digit is right, the product code is 8, 13 or 14 digits.
//
// The same bytes also drive a generator over the AI table: each group of
// four bytes picks an AI of TGs1AiTable::All() and makes a value for it by
// the AI's parts (valid digits, check digits and pairs, dates, times, ISO
// codes), or breaks it (one character too many, a character outside its
// set, cut short). A valid value must pass TGs1AiTable::CheckValue, a broken
// one must not; the valid elements together are then read as a label
// (GS1-128 and the printed form) under the checks above.
#include "scan/gs1aitable.h"
#include "scan/gs1elementstring.h"

#include <QDate>
#include <QRegularExpression>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

const QDate kToday(2026, 12, 16);

[[noreturn]] void Fail(const char *what, const QString &code)
{
  std::fprintf(stderr, "fuzz_gs1: %s: %s\n", what, qPrintable(TGs1Result::Visible(code)));
  std::abort();
}

bool SameElements(const TGs1Result &a, const TGs1Result &b)
{
  if (a.Elements.size() != b.Elements.size())
    return false;
  for (std::size_t i = 0; i < a.Elements.size(); ++i) {
    const TGs1Element &x = a.Elements[i];
    const TGs1Element &y = b.Elements[i];
    if (x.AI != y.AI || x.Value != y.Value || x.Date != y.Date || x.Decimal != y.Decimal || x.Title != y.Title)
      return false;
  }
  return true;
}

void Check(const QString &code)
{
  const TGs1Result result = TGs1ElementString::Read(code, kToday);
  if (result.Received != code)
    Fail("received code changed", code);
  if (result.Error != TGs1Error::None) {
    if (!result.ErrorText.startsWith(QStringLiteral("Invalid GS1 Code: ")) || !result.Elements.empty() ||
        !result.ProductCode().isEmpty() || result.Warning() != result.ErrorText)
      Fail("error without its text, or with elements", code);
    return;
  }
  if (!result.IsGs1) {
    if (result.ProductCode() != result.Data || !code.endsWith(result.Data) || !result.Warning().isEmpty())
      Fail("plain code not sent as it stands", code);
    return;
  }
  if (result.Elements.empty())
    Fail("GS1 code without elements or error", code);

  for (const TGs1Element &element : result.Elements) {
    if (element.Date && !element.Date->isValid())
      Fail("invalid date", code);
    if (element.AI == u"00" || element.AI == u"01" || element.AI == u"02" || element.AI == u"03") {
      const QStringView digits(element.Value);
      if (TGs1ElementString::CheckDigit(digits.chopped(1)) != digits.back().digitValue())
        Fail("wrong check digit accepted", code);
    }
  }
  const QString product = result.ProductCode();
  if (!product.isEmpty() && product.size() != 8 && product.size() != 13 && product.size() != 14)
    Fail("product code neither 8, 13 nor 14 digits", code);
  if (product.isEmpty() == result.Warning().isEmpty())
    Fail("neither product code nor warning", code);

  const QString raw = QStringLiteral("]C1") + TGs1ElementString::Raw(result.Elements);
  const TGs1Result again = TGs1ElementString::Read(raw, kToday);
  if (again.Error != TGs1Error::None || !SameElements(result, again))
    Fail("written with separators, read back differently", code);

  static const QRegularExpression aiLike(QStringLiteral("\\(\\d{2,4}\\)"));
  bool ambiguous = false;
  for (const TGs1Element &element : result.Elements)
    ambiguous = ambiguous || element.Value.contains(aiLike);
  if (!ambiguous) {
    const QString printed = result.Bracketed();
    const TGs1Result fromPrinted = TGs1ElementString::Read(printed, kToday);
    if (fromPrinted.Error != TGs1Error::None || !SameElements(result, fromPrinted))
      Fail("printed form read back differently", code);
  }
}

// Bytes to draw from; past the end, zeros.
class TDraw
{
public:
  TDraw(const std::uint8_t *data, std::size_t size) : fData(data), fSize(size) {}
  int Next(int below)
  {
    const int byte = fPos < fSize ? fData[fPos] : 0;
    ++fPos;
    return below > 0 ? byte % below : 0;
  }
  bool AtEnd() const { return fPos >= fSize; }

private:
  const std::uint8_t *fData;
  std::size_t fSize;
  std::size_t fPos = 0;
};

QString Digits(TDraw &draw, int count)
{
  QString text;
  for (int i = 0; i < count; ++i)
    text += QChar(u'0' + draw.Next(10));
  return text;
}

QString TwoDigits(int value)
{
  return QString::number(value).rightJustified(2, u'0');
}

QString From(TDraw &draw, QStringView set, int count)
{
  QString text;
  for (int i = 0; i < count; ++i)
    text += set[draw.Next(int(set.size()))];
  return text;
}

// A valid value for one part of an AI.
QString MakePart(const TGs1Part &part, TDraw &draw)
{
  static constexpr QStringView kCset82 =
    u"!\"%&'()*+,-./0123456789:;<=>?ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
  static constexpr QStringView kCset39 = u"#-/0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  static constexpr QStringView kCset64 = u"-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
  const int length = part.Min == part.Max ? part.Max : part.Min + draw.Next(part.Max - part.Min + 1);
  if (length == 0)
    return {};
  const QString date = TwoDigits(draw.Next(100)) + TwoDigits(1 + draw.Next(12)) + TwoDigits(1 + draw.Next(28));
  const QString time = TwoDigits(draw.Next(24)) + TwoDigits(draw.Next(60));
  switch (part.Rule) {
  case TGs1Rule::CheckDigit: {
    const QString body = Digits(draw, part.Max - 1);
    return body + QString::number(TGs1AiTable::CheckDigit(body));
  }
  case TGs1Rule::CheckPair: {
    const QString body = From(draw, kCset82, std::max(1, length - 2));
    return body + TGs1AiTable::CheckPair(body);
  }
  case TGs1Rule::Date: return date;
  case TGs1Rule::DateOrMonth: return draw.Next(4) == 0 ? date.first(4) + u"00"_s : date;
  case TGs1Rule::Time: return time;
  case TGs1Rule::Hour: return TwoDigits(draw.Next(24));
  case TGs1Rule::MinuteSecond: return length < 4 ? TwoDigits(draw.Next(60)) : time.last(2) + TwoDigits(draw.Next(60));
  case TGs1Rule::LongDate: return QString::number(1900 + draw.Next(200)) + date.mid(2);
  case TGs1Rule::LongDateTime: return QString::number(1900 + draw.Next(200)) + date.mid(2) + time;
  case TGs1Rule::Country: return u"276"_s;
  case TGs1Rule::Countries: return QString(u"250"_s).repeated(1 + draw.Next(5));
  case TGs1Rule::Currency: return draw.Next(2) ? u"978"_s : u"840"_s;
  case TGs1Rule::CountryAlpha2: return u"DE"_s;
  case TGs1Rule::YesNo: return QString::number(draw.Next(2));
  case TGs1Rule::Iban: return u"GB82WEST12345698765432"_s;
  case TGs1Rule::LatLong:
    return QString::number(draw.Next(1800)).rightJustified(10, u'0') + Digits(draw, 10).replace(0, 1, u"1"_s);
  case TGs1Rule::NoLeadingZero: return QString::number(1 + draw.Next(9)) + Digits(draw, length - 1);
  case TGs1Rule::Pieces: return u"0102"_s;
  case TGs1Rule::Minus: return u"-"_s;
  case TGs1Rule::Slash: return u"/"_s;
  case TGs1Rule::BiologicalSex: return u"9"_s;
  case TGs1Rule::None: break;
  }
  switch (part.Charset) {
  case TGs1Charset::Numeric: return Digits(draw, length);
  case TGs1Charset::Cset82: return From(draw, kCset82, length);
  case TGs1Charset::Cset39: return From(draw, kCset39, length);
  case TGs1Charset::Cset64: return From(draw, kCset64, length);
  }
  return {};
}

// Values from the table: valid ones must read, broken ones must not.
void Generate(TDraw &draw)
{
  static const QStringList all = TGs1AiTable::All();
  std::vector<TGs1Element> label;
  for (int count = 0; count < 8 && !draw.AtEnd(); ++count) {
    const int pick = draw.Next(256) * 256 + draw.Next(256);
    const TGs1Ai *ai = TGs1AiTable::Find(all[pick % int(all.size())]);
    TGs1Element element;
    element.AI = ai->AI;
    for (const TGs1Part &part : ai->Parts)
      element.Value += MakePart(part, draw);
    QString text;
    TGs1Element valid = element;
    if (TGs1AiTable::CheckValue(valid, kToday, text) != TGs1Error::None)
      Fail("generated value refused", u'(' + element.AI + u')' + element.Value + u' ' + text);

    TGs1Element broken = element;
    switch (draw.Next(4)) {
    case 0: break;  // kept valid
    case 1: broken.Value += ai->Parts.back().Charset == TGs1Charset::Numeric ? u'7' : u'x'; break;
    case 2: broken.Value.insert(draw.Next(int(broken.Value.size())), u' '); break;
    case 3: broken.Value.chop(1); break;
    }
    if (broken.Value != element.Value) {
      const bool longer = broken.Value.size() > element.Value.size();
      const bool tooLong = longer && broken.Value.size() > ai->MaxLength;
      const bool cut = broken.Value.size() < ai->MinLength;
      const bool spaced = broken.Value.contains(u' ');
      if ((tooLong || cut || spaced) && TGs1AiTable::CheckValue(broken, kToday, text) == TGs1Error::None)
        Fail("broken value read", u'(' + element.AI + u')' + broken.Value);
    }
    label.push_back(valid);
  }
  if (label.empty())
    return;
  Check(QStringLiteral("]C1") + TGs1ElementString::Raw(label));
  QString printed;
  for (const TGs1Element &element : label)
    printed += u'(' + element.AI + u')' + element.Value;
  Check(printed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
  Check(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
  TDraw draw(data, size);
  Generate(draw);
  return 0;
}
