#include "subscriptions.h"

#include "events/eventbus.h"

void EndSubscriptions(std::initializer_list<TEventSubscription *> handles)
{
  for (TEventSubscription *handle : handles)
    if (handle && *handle)
      (*handle)->WaitFor();
  for (TEventSubscription *handle : handles)
    if (handle && *handle) {
      Bus().Unsubscribe(*handle);
      handle->reset();
    }
}
