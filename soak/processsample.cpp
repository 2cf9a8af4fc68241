#include "processsample.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QWidget>

namespace {

// "VmRSS:\t  123456 kB" -> 123456.
qint64 StatusKiB(const QByteArray &status, const QByteArray &key)
{
  for (const QByteArray &line : status.split('\n'))
    if (line.startsWith(key)) {
      const QList<QByteArray> parts = line.mid(key.size()).simplified().split(' ');
      return parts.isEmpty() ? -1 : parts.first().toLongLong();
    }
  return -1;
}

int Entries(const QString &folder)
{
  return static_cast<int>(
    QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot).size());
}

}  // namespace

TProcessSample TProcessSample::Take()
{
  TProcessSample sample;
  QFile status(QStringLiteral("/proc/self/status"));
  if (status.open(QIODevice::ReadOnly)) {
    const QByteArray text = status.readAll();
    sample.RssKiB = StatusKiB(text, "VmRSS:");
    sample.HwmKiB = StatusKiB(text, "VmHWM:");
  }
  // The listing holds one descriptor of its own while it runs: the same in
  // every sample, so it does not disturb the comparison.
  sample.Fds = Entries(QStringLiteral("/proc/self/fd"));
  sample.Threads = Entries(QStringLiteral("/proc/self/task"));
  sample.Widgets = static_cast<int>(QApplication::allWidgets().size());
  return sample;
}
