#pragma once

#include <atomic>
#include <functional>
#include <pthread.h>
#include <signal.h>
#include <thread>

// Turns SIGINT and SIGTERM into an ordinary function call on a thread of its
// own, so the server can be stopped with normal code instead of inside a
// signal handler. Construct it before any other thread starts: it blocks the
// two signals for the calling thread, and threads started later inherit that.
class TSignalWatcher
{
public:
  explicit TSignalWatcher(std::function<void(int)> onSignal);
  ~TSignalWatcher();
  TSignalWatcher(const TSignalWatcher &) = delete;
  TSignalWatcher &operator=(const TSignalWatcher &) = delete;

private:
  sigset_t fSignals;
  std::function<void(int)> fOnSignal;
  std::thread fThread;
  std::atomic<bool> fStopping{false};
};
