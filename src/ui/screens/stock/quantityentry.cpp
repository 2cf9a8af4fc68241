#include "quantityentry.h"

#include "screens/regional.h"
#include "settings/config.h"

TQuantityEntry::TVerdict TQuantityEntry::Enter(const QObject *sender, const QString &text)
{
  const TEnteredNumber entry = TEnteredNumber::Decimal(text);
  // A number too large to hold is only usable as the next product code, that
  // is when the settings refuse it as a quantity.
  if (!entry.IsNumber() || (!entry.InRange() && Config().IsValidQty(entry.Value())))
    return TVerdict::Invalid;
  if (entry.IsZero())
    return TVerdict::Zero;
  auto event = std::make_shared<TQuantityEvent>(sender, entry.Value());
  fEntered.insert_or_assign(event.get(), entry);
  Bus().Post<IQuantityEvent>(std::move(event));
  return TVerdict::Posted;
}

TQuantityEntry::TBooking TQuantityEntry::Take(const IQuantityEvent &event)
{
  // An event posted by someone else than Enter has no typed text: its value
  // written out stands for it.
  TEnteredNumber entry = TEnteredNumber::Decimal(TRegional::Number(event.Value()));
  if (auto it = fEntered.find(&event); it != fEntered.end()) {
    entry = it->second;
    fEntered.erase(it);
  }
  if (Config().IsValidQty(event.Value()))
    return {event.Value(), QString()};
  return {TCurrency::FromInt(1), entry.NextProductCode()};
}
