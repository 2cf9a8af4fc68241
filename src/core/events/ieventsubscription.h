#pragma once

#include <memory>

// Handle of one subscription on the event bus. A screen keeps one per event
// type in a field and, when it is destroyed, calls WaitFor and then
// TEventBus::Unsubscribe on each.
class IEventSubscription
{
public:
  virtual ~IEventSubscription() = default;

  // Cancel the subscription for good (no delivery of it starts any more,
  // also none already queued) and block until no delivery of it is running.
  // A delivery running further up the calling thread's own stack is not
  // waited for, so on the UI thread, where MainAsync handlers run, this
  // returns at once.
  virtual void WaitFor() = 0;

  // True once WaitFor or Unsubscribe has been called.
  virtual bool IsCanceled() const = 0;

  IEventSubscription() = default;
  IEventSubscription(const IEventSubscription &) = delete;
  IEventSubscription &operator=(const IEventSubscription &) = delete;
};

using TEventSubscription = std::shared_ptr<IEventSubscription>;
