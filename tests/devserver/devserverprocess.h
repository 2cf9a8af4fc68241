#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The real tarnwick-devserver binary (from TARNSCAN_BIN_DIR), started on a
// free port of 127.0.0.1 with its own database (in memory unless given).
// Start() waits for its "listening on ADDRESS:PORT" line; the destructor stops
// it with SIGTERM.
class TDevServerProcess
{
public:
  TDevServerProcess() = default;
  ~TDevServerProcess() { Stop(); }
  TDevServerProcess(const TDevServerProcess &) = delete;
  TDevServerProcess &operator=(const TDevServerProcess &) = delete;

  static QString Program()
  {
    const QString dir = QProcessEnvironment::systemEnvironment().value(QStringLiteral("TARNSCAN_BIN_DIR"));
    return (dir.isEmpty() ? QStringLiteral(".") : dir) + QStringLiteral("/tarnwick-devserver");
  }

  // Arguments come after "--port 0 --quiet"; "--db :memory:" is added unless
  // the arguments name a database.
  bool Start(const QStringList &args = {})
  {
    QStringList all = {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--quiet")};
    if (!args.contains(QStringLiteral("--db")))
      all << QStringLiteral("--db") << QStringLiteral(":memory:");
    all << args;
    fProcess.setProgram(Program());
    // The server's log goes straight to the test's output: never a full pipe.
    fProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    fProcess.setArguments(all);
    fProcess.start();
    if (!fProcess.waitForStarted(10000))
      return false;
    QByteArray out;
    QDeadlineTimer deadline(60000);
    while (!out.contains('\n') && !deadline.hasExpired()) {
      if (!fProcess.waitForReadyRead(static_cast<int>(qMin<qint64>(deadline.remainingTime(), 1000))) &&
          fProcess.state() != QProcess::Running)
        return false;
      out += fProcess.readAllStandardOutput();
    }
    const QByteArray line = out.left(out.indexOf('\n'));
    if (!line.startsWith("listening on 127.0.0.1:"))
      return false;
    fPort = line.mid(line.lastIndexOf(':') + 1).toInt();
    return fPort > 0;
  }

  // Sends SIGTERM and waits; returns the exit code (-1 if it did not stop).
  int Stop()
  {
    if (fProcess.state() == QProcess::NotRunning)
      return fProcess.exitStatus() == QProcess::NormalExit ? fProcess.exitCode() : -1;
    fProcess.terminate();
    if (!fProcess.waitForFinished(15000)) {
      fProcess.kill();
      fProcess.waitForFinished(5000);
      return -1;
    }
    return fProcess.exitStatus() == QProcess::NormalExit ? fProcess.exitCode() : -1;
  }

  int Port() const { return fPort; }
  QString BaseURL() const { return QStringLiteral("http://127.0.0.1:") + QString::number(fPort); }
  QProcess &Process() { return fProcess; }

private:
  QProcess fProcess;
  int fPort = 0;
};
