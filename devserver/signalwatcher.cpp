#include "signalwatcher.h"

TSignalWatcher::TSignalWatcher(std::function<void(int)> onSignal) : fOnSignal(std::move(onSignal))
{
  sigemptyset(&fSignals);
  sigaddset(&fSignals, SIGINT);
  sigaddset(&fSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &fSignals, nullptr);
  fThread = std::thread([this] {
    for (;;) {
      int signal = 0;
      if (sigwait(&fSignals, &signal) != 0)
        continue;
      if (fStopping.load())
        return;
      fOnSignal(signal);
      return;
    }
  });
}

TSignalWatcher::~TSignalWatcher()
{
  // Wake the waiting thread if no signal came; it sees the flag and ends.
  fStopping.store(true);
  pthread_kill(fThread.native_handle(), SIGTERM);
  fThread.join();
}
