#pragma once

#include "events/baseevent.h"
#include "events/ivalueevent.h"

#include <stdexcept>

// An event with one value that it does not own: a plain value is copied in;
// a record is only pointed at and must be kept alive by its owner for as long
// as the event may be used (the order line of a purchase order, which the
// order's event keeps alive).
template <class T> class TValueEvent : public TBaseEvent, public virtual IValueEvent<T>
{
public:
  using TStored = std::conditional_t<kIsPlainEventValue<T>, T, T *>;

  TValueEvent(const QObject *sender, TStored value) : TBaseEvent(sender), fValue(std::move(value))
  {
    if constexpr (!kIsPlainEventValue<T>) {
      if (fValue == nullptr)
        throw std::invalid_argument("event without its record");
    }
  }

  TEventValueRef<T> Value() const override
  {
    if constexpr (kIsPlainEventValue<T>)
      return fValue;
    else
      return *fValue;
  }

protected:
  TStored fValue;
};
