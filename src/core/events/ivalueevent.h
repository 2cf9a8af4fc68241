#pragma once

#include "events/ibaseevent.h"
#include "values/currency.h"

#include <QString>

#include <type_traits>

// Payloads come in two kinds.
// Plain values (text, flags, numbers, amounts) are copied into the event and
// handed out read-only.
// Records (a product, an order, a picking list, an order line) are objects
// that the event carries by reference, owned (TObjectEvent) or borrowed
// (TValueEvent). The record is not part of the event's own state: Value()
// hands it out writable even on a shared event, because an open order that
// an event keeps alive is refreshed in place on the UI thread (its ledger,
// TOrderLedger in the order screens). Pool tasks never write to a record an
// event carries.
template <class T>
inline constexpr bool kIsPlainEventValue =
  std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_same_v<T, QString> || std::is_same_v<T, TCurrency>;

template <class T> using TEventValueRef = std::conditional_t<kIsPlainEventValue<T>, const T &, T &>;

// An event that carries one value of type T.
template <class T> class IValueEvent : public virtual IBaseEvent
{
public:
  virtual TEventValueRef<T> Value() const = 0;
};
