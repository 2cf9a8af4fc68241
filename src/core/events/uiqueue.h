#pragma once

#include <QObject>
#include <QString>

#include <functional>

// The one ordered queue of steps that run on the UI thread.
//
// Delayed focus changes, delayed releases, sound playing, the greeting's last
// step and every event delivered to the screens go through this queue, so
// steps run one at a time in the order they were posted, whichever thread
// posted them. A step always runs after the code that posted it has returned,
// also when it was posted on the UI thread itself.
//
// No exception leaves a step: the runner catches it and hands its text to the
// general error report (TErrorReport), and the program carries on.
//
// The queue object is created on first use and lives on the thread of the
// application object; it must be first used after QCoreApplication exists.
class TUiQueue final : public QObject
{
  Q_OBJECT

public:
  using TStep = std::function<void()>;

  // Queue a step. Safe from any thread.
  static void Post(TStep step);

  // Run a piece of UI-thread code now, handing any exception to the error
  // report instead of letting it reach Qt's event loop. For click handlers
  // and other code that Qt calls directly.
  static void Guard(const TStep &step);

  // Steps posted but not run yet.
  static int Pending();

  // Run every step posted so far (and those they post), on the UI thread.
  // For tests and shutdown.
  static void Drain();

  bool event(QEvent *e) override;

private:
  TUiQueue();
  static TUiQueue &Instance();
  bool RunOne();
};
