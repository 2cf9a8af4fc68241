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
// every check digit is right, the product code is 13 or 14 digits.
#include "scan/gs1elementstring.h"

#include <QDate>
#include <QRegularExpression>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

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
    if (element.AI == u"00" || element.AI == u"01" || element.AI == u"02") {
      const QStringView digits(element.Value);
      if (TGs1ElementString::CheckDigit(digits.chopped(1)) != digits.back().digitValue())
        Fail("wrong check digit accepted", code);
    }
  }
  const QString product = result.ProductCode();
  if (!product.isEmpty() && product.size() != 13 && product.size() != 14)
    Fail("product code neither 13 nor 14 digits", code);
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
  Check(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
  return 0;
}
