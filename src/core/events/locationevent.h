#pragma once

#include "events/valueevent.h"

// A storage location code entered on a location card.
class ILocationEvent : public virtual IValueEvent<QString>
{};

class TLocationEvent final : public TValueEvent<QString>, public ILocationEvent
{
public:
  TLocationEvent(const QObject *sender, const QString &value) : TValueEvent<QString>(sender, value) {}
};
