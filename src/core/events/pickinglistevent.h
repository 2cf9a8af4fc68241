#pragma once

#include "events/objectevent.h"
#include "web/webrecords.h"

// A fetched picking list with its lines; the event owns it, so a screen that keeps
// the event keeps the list and its lines.
class IPickingListEvent : public virtual IValueEvent<TWebPickingList>
{};

class TPickingListEvent final : public TObjectEvent<TWebPickingList>, public IPickingListEvent
{
public:
  TPickingListEvent(const QObject *sender, std::unique_ptr<TWebPickingList> value)
    : TObjectEvent<TWebPickingList>(sender, std::move(value))
  {}
};
