#pragma once

#include <QtGlobal>

// One reading of this process's resources, taken from /proc/self and from the
// widget list of the application object.
struct TProcessSample
{
  int Scans = 0;       // product scans made when the sample was taken
  int Bookings = 0;    // bookings the app reported done by then
  double Seconds = 0;  // since the driver started
  qint64 RssKiB = 0;   // VmRSS: resident now
  qint64 HwmKiB = 0;   // VmHWM: highest resident so far
  int Fds = 0;         // entries of /proc/self/fd
  int Threads = 0;     // entries of /proc/self/task
  int Widgets = 0;     // QApplication::allWidgets()

  // Reads the current figures (the counters above are left to the caller).
  static TProcessSample Take();
};
