#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <memory>

// A pair of pseudo-terminals joined by socat, standing in for a serial
// scanner: the program opens ScannerEnd() as its port, the test writes what
// the scanner sends to the far end. Stop() (or the destructor) ends socat, and
// both ends vanish as an unplugged scanner's port does.
//
//   if (!TPtyPair::IsAvailable()) QSKIP(...);
//   TPtyPair pty(folder);
//   QVERIFY(pty.Start());
//   scanner.SetPort(pty.ScannerEnd());
//   QVERIFY(pty.Send("4006381333931\r\n"));
//
// The links live in `folder` (which must exist). Send may be called from
// another thread (a pseudo-terminal takes only a few KiB before the reader
// has read them).
class TPtyPair final
{
public:
  explicit TPtyPair(const QString &folder);
  ~TPtyPair();
  TPtyPair(const TPtyPair &) = delete;
  TPtyPair &operator=(const TPtyPair &) = delete;

  // socat is installed (scripts/setup.sh installs it).
  static bool IsAvailable();

  QString ScannerEnd() const { return fScanner; }

  // Starts socat and waits until both ends are there.
  bool Start();
  void Stop();
  // Writes bytes to the far end: the scanner sending them.
  bool Send(const QByteArray &bytes) const;

private:
  QString fScanner;
  QString fFar;
  std::unique_ptr<QProcess> fProcess;
};
