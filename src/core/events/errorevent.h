#pragma once

#include "events/valueevent.h"

// The message of a failure in a background task, shown as the error overlay.
class IErrorEvent : public virtual IValueEvent<QString>
{};

class TErrorEvent final : public TValueEvent<QString>, public IErrorEvent
{
public:
  TErrorEvent(const QObject *sender, const QString &value) : TValueEvent<QString>(sender, value) {}
};
