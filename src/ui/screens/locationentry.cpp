#include "locationentry.h"

#include "scan/gs1elementstring.h"
#include "settings/config.h"

#include <QDate>

const QString TLocationEntry::kProductWarning = QStringLiteral("That is a product: scan the location");
const QString TLocationEntry::kInvalidWarning = QStringLiteral("Invalid Location");

bool TLocationEntry::IsProductCode(const QString &scanned)
{
  const TGs1Result result = TGs1ElementString::Read(scanned, QDate::currentDate(), TPlainCodeCase::Upper);
  const QString code = result.ProductCode();
  if (result.IsGs1)
    return !code.isEmpty();
  // A plain code (its symbology identifier dropped): a GTIN with its check
  // digit.
  const qsizetype length = code.size();
  if (length != 8 && length != 12 && length != 13 && length != 14)
    return false;
  for (const QChar c : code) {
    if (c < u'0' || c > u'9')
      return false;
  }
  return TGs1ElementString::CheckDigit(QStringView(code).first(length - 1)) == code.back().digitValue();
}

TLocationEntry::TVerdict TLocationEntry::Read(const TEntry &entry, const QString &location)
{
  if (entry.Kind == TEntryKind::Scanned && IsProductCode(entry.Text))
    return TVerdict::Product;
  return Config().IsValidLocation(location) ? TVerdict::Location : TVerdict::Invalid;
}
