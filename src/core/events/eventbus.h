#pragma once

#include "events/deliverymode.h"
#include "events/ibaseevent.h"
#include "events/ieventsubscription.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

// Events travel as shared, read-only references: the poster, every pending
// delivery and every handler that keeps the pointer share one event object.
template <class T> using TEventPtr = std::shared_ptr<const T>;

// The process-wide event bus between the screens and their background tasks.
//
// Delivery is by exact event type: an event posted as ICodeEvent reaches the
// subscriptions to ICodeEvent only, never those to IBaseEvent or to another
// interface that TCodeEvent happens to implement.
//
//   fCodeEventSubscription = Bus().Subscribe<ICodeEvent>(
//       TDeliveryMode::MainAsync, this, &TProductLookupForm::CodeEvent);
//   Bus().Post<ICodeEvent>(std::make_shared<TCodeEvent>(this, code));
//   ...
//   fCodeEventSubscription->WaitFor();
//   Bus().Unsubscribe(fCodeEventSubscription);
//
// Posting, subscribing and unsubscribing are safe from any thread and against
// each other. The bus never holds its own lock while a handler runs: a post
// copies the list of subscriptions under the lock and then hands the event to
// each of them.
//
// MainAsync: each subscription's delivery is one step on TUiQueue, so
// deliveries run on the UI thread one at a time in posting order, interleaved
// correctly with every other step on that queue (delayed focus changes,
// releases), and never inside the code that posted. A step holds the event and
// the subscription; when it runs it first enters the subscription, which fails
// once WaitFor or Unsubscribe has been called, so a delivery queued for a
// screen that has since gone calls nothing. An exception from a handler ends
// that one delivery; TUiQueue hands it to the general error report and the
// other subscriptions still get the event in their own steps.
//
// Sync: the handler runs in the posting thread before Post returns; an
// exception from it goes to the general error report and the remaining
// subscriptions still get the event.
class TEventBus final
{
public:
  // Type-erased handler: receives the event as posted (a TEventPtr<T> held
  // as a pointer to const void that points at the T).
  using TErasedHandler = std::function<void(const std::shared_ptr<const void> &event)>;

  TEventBus() = default;
  TEventBus(const TEventBus &) = delete;
  TEventBus &operator=(const TEventBus &) = delete;

  // The one bus of the process. Never destroyed, so pool tasks may still
  // post while the program ends.
  static TEventBus &Instance();

  // Subscribe a handler that takes the event as T.
  template <class T> TEventSubscription Subscribe(TDeliveryMode mode, std::function<void(const TEventPtr<T> &)> handler)
  {
    CheckEventType<T>();
    if (!handler)
      throw std::invalid_argument("TEventBus::Subscribe: empty handler");
    return SubscribeErased(std::type_index(typeid(T)), mode,
                           [handler = std::move(handler)](const std::shared_ptr<const void> &event) {
                             handler(std::static_pointer_cast<const T>(event));
                           });
  }

  // Subscribe a member function of an object, usually a screen's handler:
  //   void TProductLookupForm::CodeEvent(const TEventPtr<ICodeEvent> &event);
  // The object must outlive the subscription (a screen calls WaitFor and
  // Unsubscribe in its destructor). For QObjects the bus also keeps a guarded
  // pointer and skips the call once the object is gone, as a safety net.
  template <class T, class C>
  TEventSubscription Subscribe(TDeliveryMode mode, C *object, void (C::*method)(const TEventPtr<T> &))
  {
    if (object == nullptr || method == nullptr)
      throw std::invalid_argument("TEventBus::Subscribe: no object or method");
    if constexpr (std::is_base_of_v<QObject, C>) {
      QPointer<C> guard(object);
      return Subscribe<T>(mode, std::function<void(const TEventPtr<T> &)>([guard, method](const TEventPtr<T> &event) {
                            if (C *target = guard.data())
                              (target->*method)(event);
                          }));
    } else {
      return Subscribe<T>(mode, std::function<void(const TEventPtr<T> &)>([object, method](const TEventPtr<T> &event) {
                            (object->*method)(event);
                          }));
    }
  }

  // Post an event as type T: every subscription to exactly T that is active
  // now gets it, in the order of subscription, each in its own mode. Posting
  // an event nobody subscribes to does nothing. A null event is refused.
  template <class T> void Post(TEventPtr<T> event)
  {
    CheckEventType<T>();
    if (!event)
      throw std::invalid_argument("TEventBus::Post: null event");
    PostErased(std::type_index(typeid(T)), std::shared_ptr<const void>(std::move(event)));
  }

  // Remove a subscription: it is taken off the bus and, also for deliveries
  // already queued, its handler is not called again. Does not wait for a
  // running delivery (call WaitFor first for that). A null or unknown handle
  // is ignored.
  void Unsubscribe(const TEventSubscription &subscription);

  // Active subscriptions to exactly T (for tests and diagnostics).
  template <class T> int SubscriberCount() const { return SubscriberCountErased(std::type_index(typeid(T))); }

  TEventSubscription SubscribeErased(std::type_index type, TDeliveryMode mode, TErasedHandler handler);
  void PostErased(std::type_index type, const std::shared_ptr<const void> &event);
  int SubscriberCountErased(std::type_index type) const;

private:
  class TSubscription;

  template <class T> static constexpr void CheckEventType()
  {
    static_assert(std::is_base_of_v<IBaseEvent, T>, "events derive from IBaseEvent");
    static_assert(!std::is_const_v<T>, "name the event interface without const");
  }

  mutable std::mutex fLock;
  std::unordered_map<std::type_index, std::vector<std::shared_ptr<TSubscription>>> fSubscriptions;  // guarded by fLock
};

// Short form of TEventBus::Instance() for the screens and tasks.
inline TEventBus &Bus()
{
  return TEventBus::Instance();
}
