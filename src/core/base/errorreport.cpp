#include "errorreport.h"

#include <QtGlobal>

#include <mutex>

namespace {

// A standard mutex rather than QMutex: its locking is visible to
// ThreadSanitizer, whose builds cannot see into the uninstrumented Qt library.
std::mutex gMutex;
TErrorReport::TReport gReport;  // guarded by gMutex

}  // namespace

TErrorReport::TReport TErrorReport::Set(TReport report)
{
  const std::lock_guard lock(gMutex);
  std::swap(gReport, report);
  return report;
}

void TErrorReport::Report(const QString &message)
{
  TReport report;
  {
    const std::lock_guard lock(gMutex);
    report = gReport;
  }
  if (!report) {
    qWarning("%s", qUtf8Printable(message));
    return;
  }
  try {
    report(message);
  } catch (...) {
    qWarning("%s", qUtf8Printable(message));
  }
}
