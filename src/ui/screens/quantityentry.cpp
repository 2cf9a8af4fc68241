#include "quantityentry.h"

#include "shell/regional.h"
#include "settings/config.h"

TQuantityEntry::TReading TQuantityEntry::Read(const QString &text, TKind kind)
{
  const TEnteredNumber entry = kind == TKind::Whole ? TEnteredNumber::Whole(text) : TEnteredNumber::Decimal(text);
  if (!entry.IsNumber())
    return {TVerdict::Invalid, {}, {}};
  if (entry.IsZero())
    return {TVerdict::Zero, {}, {}};
  if (entry.InRange() && Config().IsValidQty(entry.Value()))
    return {TVerdict::Book, entry.Value(), {}};

  // Above the maximum or too long for the field: no quantity anyone counts,
  // but a product code scanned into the field. The current item is booked
  // once and the code is looked up next.
  const QString code = entry.NextProductCode();
  if (code.isEmpty())
    return {TVerdict::Invalid, {}, {}};
  return {TVerdict::Book, TCurrency::FromInt(1), code};
}

TQuantityEntry::TVerdict TQuantityEntry::Enter(const QObject *sender, const TEntry &entry)
{
  const TReading reading = Read(entry.Text);
  if (reading.Verdict == TVerdict::Book) {
    auto event = std::make_shared<TQuantityEvent>(sender, reading.Quantity);
    fEntered.insert_or_assign(event.get(), reading);
    Bus().Post<IQuantityEvent>(std::move(event));
  }
  return reading.Verdict;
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
