#include "gs1result.h"

const TGs1Element *TGs1Result::Find(const QString &prefix) const
{
  for (const TGs1Element &element : Elements)
    if (element.AI.startsWith(prefix))
      return &element;
  return nullptr;
}

QString TGs1Result::ProductCode() const
{
  if (!IsGs1)
    return Data;
  if (Error != TGs1Error::None)
    return {};
  const TGs1Element *gtin = Find(QStringLiteral("01"));
  if (!gtin)
    gtin = Find(QStringLiteral("02"));
  if (!gtin)
    gtin = Find(QStringLiteral("03"));
  if (!gtin)
    return {};
  // The form the item's own barcode sends through the scanner: a GTIN-8
  // (six leading zeros) as its 8 digits, like an EAN-8 (]E4); a GTIN-13 or
  // GTIN-12 (a leading zero) as 13 digits, like an EAN-13 or a UPC-A with
  // its leading zero (]E0); a GTIN-14 as all 14.
  const QString &value = gtin->Value;
  if (value.startsWith(QStringLiteral("000000")))
    return value.mid(6);
  return value.startsWith(u'0') ? value.mid(1) : value;
}

QString TGs1Result::Warning() const
{
  if (Error != TGs1Error::None)
    return ErrorText;
  if (!IsGs1 || !ProductCode().isEmpty())
    return {};
  if (const TGs1Element *sscc = Find(QStringLiteral("00")))
    return QStringLiteral("Pallet Label ") + sscc->Value + QStringLiteral(", Scan A Product");
  return QStringLiteral("No Product Number (01) Or (02) In This GS1 Code, Scan A Product");
}

QString TGs1Result::Count() const
{
  if (const TGs1Element *count = Find(QStringLiteral("37")))
    return count->Decimal;
  if (const TGs1Element *count = Find(QStringLiteral("30")))
    return count->Decimal;
  return {};
}

QString TGs1Result::Price() const
{
  const TGs1Element *price = Find(QStringLiteral("392"));
  return price ? price->Decimal : QString();
}

QString TGs1Result::Bracketed() const
{
  QString text;
  for (const TGs1Element &element : Elements)
    text += u'(' + element.AI + u')' + element.Value;
  return text;
}

QString TGs1Result::Visible(const QString &text)
{
  QString visible;
  for (QChar c : text) {
    if (c.unicode() == 0x1D)
      visible += QStringLiteral("⟨GS⟩");
    else if (c.unicode() < 0x20 || c.unicode() == 0x7F)
      visible += QStringLiteral("⟨0x%1⟩").arg(QString::number(c.unicode(), 16).rightJustified(2, u'0').toUpper());
    else
      visible += c;
  }
  return visible;
}
