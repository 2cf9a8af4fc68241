#include "eventbus.h"
#include "base/errorreport.h"

#include "events/exceptiontext.h"
#include "events/uiqueue.h"

#include <QString>

#include <algorithm>
#include <condition_variable>
#include <exception>

namespace {

// Subscriptions whose handler is running further up this thread's stack.
// WaitFor does not wait for those: it could never return.
thread_local std::vector<const void *> tDelivering;

}  // namespace

class TEventBus::TSubscription final : public IEventSubscription
{
public:
  TSubscription(TDeliveryMode mode, TErasedHandler handler) : fMode(mode), fHandler(std::move(handler)) {}

  TDeliveryMode Mode() const { return fMode; }

  void WaitFor() override
  {
    const auto own = static_cast<int>(std::count(tDelivering.begin(), tDelivering.end(), this));
    std::unique_lock lock(fLock);
    fCanceled = true;
    fIdle.wait(lock, [&] { return fRunning <= own; });
  }

  bool IsCanceled() const override
  {
    std::lock_guard lock(fLock);
    return fCanceled;
  }

  void Cancel()
  {
    std::lock_guard lock(fLock);
    fCanceled = true;
  }

  // Enter, call the handler, leave (also when the handler throws, and the
  // exception then goes on to the caller). Does nothing once cancelled.
  void Deliver(const std::shared_ptr<const void> &event)
  {
    {
      std::lock_guard lock(fLock);
      if (fCanceled)
        return;
      ++fRunning;
    }
    tDelivering.push_back(this);
    struct TLeave
    {
      TSubscription &self;
      ~TLeave()
      {
        tDelivering.pop_back();
        std::lock_guard lock(self.fLock);
        --self.fRunning;
        self.fIdle.notify_all();
      }
    } leave{*this};
    fHandler(event);
  }

private:
  const TDeliveryMode fMode;
  const TErasedHandler fHandler;
  mutable std::mutex fLock;
  std::condition_variable fIdle;
  bool fCanceled = false;  // guarded by fLock
  int fRunning = 0;        // guarded by fLock
};

TEventBus &TEventBus::Instance()
{
  static TEventBus *bus = new TEventBus();
  return *bus;
}

TEventSubscription TEventBus::SubscribeErased(std::type_index type, TDeliveryMode mode, TErasedHandler handler)
{
  if (mode != TDeliveryMode::Sync && mode != TDeliveryMode::MainAsync)
    throw std::invalid_argument("TEventBus::Subscribe: unsupported delivery mode");
  auto subscription = std::make_shared<TSubscription>(mode, std::move(handler));
  std::lock_guard lock(fLock);
  fSubscriptions[type].push_back(subscription);
  return subscription;
}

void TEventBus::Unsubscribe(const TEventSubscription &subscription)
{
  auto *target = dynamic_cast<TSubscription *>(subscription.get());
  if (target == nullptr)
    return;
  target->Cancel();
  std::lock_guard lock(fLock);
  for (auto it = fSubscriptions.begin(); it != fSubscriptions.end(); ++it) {
    auto &list = it->second;
    auto found = std::find_if(list.begin(), list.end(), [&](const auto &s) { return s.get() == target; });
    if (found == list.end())
      continue;
    list.erase(found);
    if (list.empty())
      fSubscriptions.erase(it);
    return;
  }
}

void TEventBus::PostErased(std::type_index type, const std::shared_ptr<const void> &event)
{
  std::vector<std::shared_ptr<TSubscription>> targets;
  {
    std::lock_guard lock(fLock);
    auto found = fSubscriptions.find(type);
    if (found == fSubscriptions.end())
      return;
    targets = found->second;
  }
  for (const auto &subscription : targets) {
    if (subscription->Mode() == TDeliveryMode::MainAsync) {
      TUiQueue::Post([subscription, event] { subscription->Deliver(event); });
      continue;
    }
    // The report shows a message box, so it is made on the UI thread.
    QString failure;
    try {
      subscription->Deliver(event);
      continue;
    } catch (...) {
      failure = ExceptionText(std::current_exception());
    }
    TUiQueue::Post([failure] { TErrorReport::Report(failure); });
  }
}

int TEventBus::SubscriberCountErased(std::type_index type) const
{
  std::lock_guard lock(fLock);
  auto found = fSubscriptions.find(type);
  return found == fSubscriptions.end() ? 0 : static_cast<int>(found->second.size());
}
