#pragma once

#include "events/valueevent.h"

#include <memory>

// An event that owns its record: the record is freed with the event, that is
// when the poster, every pending delivery and every handler that kept the
// event have let it go. A handler that needs the record after its own call
// keeps the event, not the record.
template <class T> class TObjectEvent : public TValueEvent<T>
{
  static_assert(!kIsPlainEventValue<T>, "plain values are copied: use TValueEvent");

public:
  TObjectEvent(const QObject *sender, std::unique_ptr<T> value) : TValueEvent<T>(sender, value.get())
  {
    value.release();  // owned from here on (the base has checked it is not null)
  }

  ~TObjectEvent() override { delete this->fValue; }

  TObjectEvent(const TObjectEvent &) = delete;
  TObjectEvent &operator=(const TObjectEvent &) = delete;
};
