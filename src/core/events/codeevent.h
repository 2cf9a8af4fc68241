#pragma once

#include "events/valueevent.h"

// A scanned or typed code, unchanged (no trimming).
class ICodeEvent : public virtual IValueEvent<QString>
{};

class TCodeEvent final : public TValueEvent<QString>, public ICodeEvent
{
public:
  TCodeEvent(const QObject *sender, const QString &value) : TValueEvent<QString>(sender, value) {}
};
