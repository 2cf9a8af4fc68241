#pragma once

#include "events/valueevent.h"
#include <QtGlobal>

// A purchase order number entered on the order number screen.
class IPONOEvent : public virtual IValueEvent<qint32>
{};

class TPONoEvent final : public TValueEvent<qint32>, public IPONOEvent
{
public:
  TPONoEvent(const QObject *sender, qint32 value) : TValueEvent<qint32>(sender, value) {}
};
