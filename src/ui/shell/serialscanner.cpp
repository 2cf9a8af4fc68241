#include "serialscanner.h"

#include "events/uiqueue.h"
#include "settings/config.h"

#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QSerialPort>

#include <sys/stat.h>
#include <unistd.h>

#include <array>

namespace {

// Serial devices by their name in /dev: ttyS0, ttyUSB0, ttyACM0, ttyAMA0,
// ttymxc0..., pseudo-terminals and Bluetooth serial links. Not /dev/tty (the
// program's own terminal), not the consoles tty0 to tty63.
bool IsSerialDevice(const QString &path)
{
  static const QRegularExpression kNames(QStringLiteral("^/dev/(tty[A-Za-z]+[0-9]+|pts/[0-9]+|rfcomm[0-9]+)$"));
  if (!kNames.match(path).hasMatch())
    return false;
  struct stat status;
  return stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISCHR(status.st_mode);
}

// The port's name in a line for people, cut short when it is no plain path.
QString Shown(const QString &port)
{
  constexpr qsizetype kMaxShown = 80;
  return port.size() > kMaxShown ? port.left(kMaxShown) + QStringLiteral("\u2026") : port;
}

}  // namespace

TSerialScanner::TSerialScanner(QObject *parent) : QObject(parent), fPort(new QSerialPort(this))
{
  fRetry.setInterval(kRetryMs);
  fRetry.setSingleShot(true);
  connect(&fRetry, &QTimer::timeout, this, [this] { TUiQueue::Guard([this] { TryOpen(); }); });
  connect(fPort, &QSerialPort::readyRead, this, [this] { TUiQueue::Guard([this] { ReadAvailable(); }); });
  connect(fPort, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
    // Errors while opening are handled where open() is called.
    if (error != QSerialPort::NoError && fState == TState::Open)
      TUiQueue::Guard([this] { PortFailed(); });
  });
}

TSerialScanner::~TSerialScanner()
{
  fRetry.stop();
  fPort->close();
}

void TSerialScanner::SetPort(const QString &port)
{
  if (port == fPortName)
    return;
  Close();
  fPortName = port;
  fAttempts = 0;
  TryOpen();
}

void TSerialScanner::Close()
{
  fRetry.stop();
  if (fPort->isOpen())
    fPort->close();
  fLine.clear();
  fAfterCr = false;
  fTooLong = false;
}

void TSerialScanner::TryOpen()
{
  if (fPortName.isEmpty()) {
    SetState(TState::NotSet);
    return;
  }
  if (!TConfig::IsValidScannerPort(fPortName)) {
    SetState(TState::Error, QStringLiteral("not a device path such as /dev/ttyACM0"));
    return;  // a name that cannot become right: no retry
  }
  fRetry.start();  // stopped again once open
  ++fAttempts;
  const QFileInfo info(fPortName);
  if (!info.exists()) {
    SetState(TState::Missing);
    return;
  }
  // Open what the name leads to (a /dev/serial/by-id link names its device),
  // and only a serial device: opening a disk or a watchdog would do harm.
  const QString device = info.canonicalFilePath();
  if (!IsSerialDevice(device)) {
    SetState(TState::Error, QStringLiteral("not a serial port"));
    return;
  }
  fPort->setPortName(device);
  fPort->setReadBufferSize(kPortBufferBytes);
  if (!fPort->open(QIODevice::ReadOnly)) {
    const QSerialPort::SerialPortError error = fPort->error();
    const QString text = fPort->errorString();
    fPort->clearError();
    if (error == QSerialPort::DeviceNotFoundError)
      SetState(TState::Missing);
    else if (error == QSerialPort::PermissionError && access(QFile::encodeName(device).constData(), R_OK) != 0)
      SetState(TState::NoPermission);
    else
      SetState(TState::Error, text);  // e.g. another program holds it
    return;
  }
  fPort->setBaudRate(QSerialPort::Baud9600);
  fPort->setDataBits(QSerialPort::Data8);
  fPort->setParity(QSerialPort::NoParity);
  fPort->setStopBits(QSerialPort::OneStop);
  fPort->setFlowControl(QSerialPort::NoFlowControl);
  fRetry.stop();
  SetState(TState::Open);
  ReadAvailable();  // what came before the notifier was set up
}

void TSerialScanner::PortFailed()
{
  // Unplugged, or the device failed: a read error repeats for as long as the
  // port stays open, so close it and try again later.
  const QString text = fPort->errorString();
  Close();
  if (!QFileInfo::exists(fPortName))
    SetState(TState::Missing);
  else
    SetState(TState::Error, text);
  fRetry.start();
}

void TSerialScanner::ReadAvailable()
{
  // Whole scans first, handed on after reading: a receiver may close or
  // change the port.
  QList<QByteArray> scans;
  int tooLong = 0;
  std::array<char, 1024> chunk{};
  while (fPort->isOpen() && fPort->bytesAvailable() > 0) {
    const qint64 read = fPort->read(chunk.data(), qint64(chunk.size()));
    if (read <= 0)
      break;
    for (qint64 i = 0; i < read; ++i) {
      const char c = chunk[size_t(i)];
      if (c == '\r' || c == '\n') {
        const bool secondOfCrLf = c == '\n' && fAfterCr;
        fAfterCr = c == '\r';
        if (secondOfCrLf)
          continue;
        if (!fTooLong && !fLine.isEmpty())
          scans << fLine;
        fLine.clear();
        fTooLong = false;
        continue;
      }
      fAfterCr = false;
      if (fTooLong)
        continue;
      if (fLine.size() >= kMaxScanBytes) {
        fLine.clear();
        fTooLong = true;
        ++tooLong;
        continue;
      }
      fLine.append(c);
    }
  }

  const QPointer<TSerialScanner> self(this);
  for (int i = 0; i < tooLong && self; ++i)
    emit ScanTooLong();
  for (const QByteArray &scan : scans) {
    if (!self)
      return;
    emit Scanned(TEntry{QString::fromUtf8(scan), TEntryKind::Scanned, TEntryEnd::Enter, {}});
  }
}

void TSerialScanner::SetState(TState state, const QString &errorText)
{
  if (state == fState && errorText == fErrorText)
    return;
  fState = state;
  fErrorText = errorText;
  emit StateChanged();
}

QString TSerialScanner::StateText() const
{
  const QString port = Shown(fPortName);
  switch (fState) {
  case TState::NotSet: return QStringLiteral("No serial scanner");
  case TState::Open: return QStringLiteral("Serial scanner open: %1").arg(port);
  case TState::Missing: return QStringLiteral("Serial scanner not found: %1 (tried again every few seconds)").arg(port);
  case TState::NoPermission:
    return QStringLiteral("No permission for %1: the user must be in the dialout group").arg(port);
  case TState::Error: return QStringLiteral("Serial scanner %1: %2").arg(port, fErrorText);
  }
  return QString();
}
