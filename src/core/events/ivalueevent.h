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
// hands it out writable even on a shared event, because the order screens'
// tasks add what they booked to the lines of an order that an event keeps
// alive. Such writes happen before the task posts its next event, and the
// queue between the threads orders them before the handlers that read them.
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
