#include "quantityentry.h"

#include "scan/gs1elementstring.h"
#include "scan/gs1result.h"
#include "settings/config.h"
#include "shell/regional.h"
#include "values/earithmeticerror.h"
#include "values/econverterror.h"
#include "values/regionalnumber.h"

#include <QDate>
#include <QLineEdit>

namespace {

// A number with this many whole digits is never a quantity or a price; as a
// plain whole number it is a product code.
constexpr qsizetype kCodeDigits = 8;

constexpr const char *kPlainStyle = "plainStyle";
const QString kCountingStyle = QStringLiteral("font-size: 24px; font-weight: bold; padding-top: 0px; "
                                              "padding-bottom: 0px;");

// The product code typed as a number: `text` a plain whole number of 8 or
// more digits, without sign (a plus is only the sign). Empty otherwise.
// `longNumber` tells whether the number had 8 or more whole digits at all.
QString TypedCode(const QString &text, bool &longNumber)
{
  longNumber = false;
  const std::optional<TRegionalNumber> number = TRegionalNumber::Read(text, TRegional::Locale());
  if (!number || number->Whole().size() < kCodeDigits)
    return QString();
  longNumber = true;
  if (!number->IsPlain() || !number->Fraction().isEmpty() || number->Negative())
    return QString();
  return number->Whole();
}

}  // namespace

TQuantityEntry::TReading TQuantityEntry::Read(const QString &text, TKind kind)
{
  if (kind == TKind::Price) {
    if (text.trimmed().isEmpty())
      return {TVerdict::Book, TCurrency(), {}};
    bool longNumber = false;
    if (const QString code = TypedCode(text, longNumber); !code.isEmpty())
      return {TVerdict::Book, TCurrency(), code};
    const TEnteredNumber price = TEnteredNumber::Decimal(text);
    if (longNumber || !price.IsNumber() || !price.InRange() || price.Value() < TCurrency())
      return {TVerdict::Invalid, {}, {}};
    if (!Config().IsValidPrice(price.Value()))
      return {TVerdict::AboveMaximum, {}, {}};
    return {TVerdict::Book, price.Value(), {}};
  }

  const TEnteredNumber entry = kind == TKind::Whole ? TEnteredNumber::Whole(text) : TEnteredNumber::Decimal(text);
  if (!entry.IsNumber())
    return {TVerdict::Invalid, {}, {}};
  if (entry.IsZero())
    return {TVerdict::Zero, {}, {}};
  bool longNumber = false;
  if (const QString code = TypedCode(text, longNumber); !code.isEmpty())
    return {TVerdict::Book, TCurrency::FromInt(1), code};
  if (longNumber || !entry.InRange())
    return {TVerdict::Invalid, {}, {}};
  if (!Config().IsValidQty(entry.Value()))
    return {TVerdict::AboveMaximum, {}, {}};
  return {TVerdict::Book, entry.Value(), {}};
}

QString TQuantityEntry::Warning(TVerdict verdict, TKind kind)
{
  const bool price = kind == TKind::Price;
  switch (verdict) {
  case TVerdict::Invalid: return price ? QStringLiteral("Invalid Price") : QStringLiteral("Invalid Quantity");
  case TVerdict::AboveMaximum:
    return price ? QStringLiteral("Price Above Maximum 9999")
                 : QStringLiteral("Quantity Above Maximum ") + QString::number(Config().MaxQuantity());
  case TVerdict::Zero:
  case TVerdict::Book: break;
  }
  return QString();
}

TQuantityEntry::TScan TQuantityEntry::Scan(const QString &held, const TEntry &entry, const TProductCodes &product,
                                           TKind kind)
{
  TScan scan;
  // Read as the code field reads a scan: from the text as it arrived.
  auto code = std::make_shared<const TGs1Result>(
    TGs1ElementString::Read(entry.Text, QDate::currentDate(), TPlainCodeCase::Upper));
  if (const QString warning = code->Warning(); !warning.isEmpty()) {
    scan.Warning = warning;
    return scan;
  }
  scan.Code = code;

  const TReading reading = Read(held, kind);
  const bool heldIsCode = reading.Verdict == TVerdict::Book && !reading.NextCode.isEmpty();
  if (const std::optional<TCurrency> count = product.Count(*code)) {
    // Counting by scanning: the field's quantity and what this scan counts.
    if (heldIsCode || (reading.Verdict != TVerdict::Book && reading.Verdict != TVerdict::Zero)) {
      scan.Warning = Warning(heldIsCode ? TVerdict::Invalid : reading.Verdict, kind);
      return scan;
    }
    try {
      const TCurrency added = kind == TKind::Whole ? TCurrency::FromInt(1) : *count;
      scan.Total = (reading.Verdict == TVerdict::Zero ? TCurrency() : reading.Quantity) + added;
    } catch (const EArithmeticError &) {
      scan.Warning = Warning(TVerdict::Invalid, kind);
      return scan;
    }
    const TReading total = Read(TRegional::Number(scan.Total), kind);
    if (total.Verdict != TVerdict::Book || !total.NextCode.isEmpty()) {
      scan.Warning = Warning(total.Verdict == TVerdict::Book ? TVerdict::Invalid : total.Verdict, kind);
      return scan;
    }
    scan.Action = TScan::TAction::Add;
    return scan;
  }

  // The next product: what the field holds is booked first.
  if (heldIsCode || reading.Verdict == TVerdict::Invalid) {
    scan.Warning = Warning(TVerdict::Invalid, kind);
    return scan;
  }
  if (reading.Verdict == TVerdict::AboveMaximum) {
    scan.Warning = Warning(TVerdict::AboveMaximum, kind);
    return scan;
  }
  if (reading.Verdict == TVerdict::Zero) {
    scan.Warning = QStringLiteral("Nothing To Book: Quantity Is 0");
    return scan;
  }
  scan.Action = TScan::TAction::Book;
  scan.Held = reading;
  scan.Held.NextCode = code->ProductCode();
  return scan;
}

TQuantityEntry::TVerdict TQuantityEntry::Enter(const QObject *sender, const TEntry &entry)
{
  const TReading reading = Read(entry.Text);
  if (reading.Verdict == TVerdict::Book)
    Post(sender, reading);
  return reading.Verdict;
}

void TQuantityEntry::Post(const QObject *sender, const TReading &reading)
{
  auto event = std::make_shared<TQuantityEvent>(sender, reading.Quantity);
  fEntered.insert_or_assign(event.get(), reading);
  Bus().Post<IQuantityEvent>(std::move(event));
}

TQuantityEntry::TReading TQuantityEntry::Take(const IQuantityEvent &event)
{
  if (auto it = fEntered.find(&event); it != fEntered.end()) {
    const TReading reading = it->second;
    fEntered.erase(it);
    return reading;
  }
  return Read(TRegional::Number(event.Value()));
}

void ShowCounted(QLineEdit *edit, const QString &total)
{
  // The field's own look is kept for NotCounting.
  if (!edit->property(kPlainStyle).isValid())
    edit->setProperty(kPlainStyle, edit->styleSheet());
  edit->setStyleSheet(kCountingStyle);
  edit->setText(total);
  edit->selectAll();
}

void NotCounting(QLineEdit *edit)
{
  const QVariant plain = edit->property(kPlainStyle);
  if (!plain.isValid())
    return;
  edit->setStyleSheet(plain.toString());
  edit->setProperty(kPlainStyle, QVariant());
}
