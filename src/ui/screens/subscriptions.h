#pragma once

#include "events/ieventsubscription.h"

#include <initializer_list>

// Ends a form's subscriptions, as every form does first thing when it is
// destroyed: WaitFor on each handle in the given order (no delivery of it
// starts any more, and one that is running has finished), then Unsubscribe
// each from the bus in the same order. The handles are reset afterwards;
// null handles are skipped, so calling it twice is harmless.
//
//   EndSubscriptions({&fCodeEventSubscription, &fNotFoundEventSubscription,
//                     &fBusyEventSubscription, &fErrorEventSubscription,
//                     &fProductEventSubscription});
void EndSubscriptions(std::initializer_list<TEventSubscription *> handles);
