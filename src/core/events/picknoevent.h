#pragma once

#include "events/valueevent.h"
#include <QtGlobal>

// A picking list number entered on the picking list screen.
class IPickNoEvent : public virtual IValueEvent<qint32>
{};

class TPickNoEvent final : public TValueEvent<qint32>, public IPickNoEvent
{
public:
  TPickNoEvent(const QObject *sender, qint32 value) : TValueEvent<qint32>(sender, value) {}
};
