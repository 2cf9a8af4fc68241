#pragma once

#include "scan/entry.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

class QSerialPort;

// A scanner on a serial port (RS-232, or USB in its serial mode: ttyACM,
// ttyUSB): reads whole scans and hands each on as a scanned entry.
//
// A scan is the bytes up to CR, LF or CR LF, read as UTF-8, every other
// character kept as it came (GS, 0x1D, included); empty lines are no scans.
// Each scan is emitted as a TEntry of kind Scanned ending with Enter, without
// keys. A scan longer than kMaxScanBytes is dropped whole (up to its line
// end) and ScanTooLong is emitted once for it; the port's own buffer is
// bounded too, so a port that streams without line ends never grows memory.
// 9600 baud, 8 data bits, no parity, one stop bit (what USB serial scanners
// ignore and RS-232 scanners are mostly set to).
//
// Only a port whose path leads to a serial device is opened: a character
// device /dev/ttyXXn (letters before the number: not the consoles
// /dev/ttyN), /dev/pts/n or /dev/rfcommN. A missing port, or one that
// vanishes (unplugged), is tried again every RetryMs() (3 s) without further
// notice; so are the other failures. StateChanged tells each change of state
// (or of its text) once.
//
// UI thread only. Qt parents own it.
class TSerialScanner : public QObject
{
  Q_OBJECT

public:
  enum class TState {
    NotSet,        // no port
    Open,          // reading
    Missing,       // no such port (yet): tried again
    NoPermission,  // the user may not open it (not in the dialout group)
    Error,         // anything else (ErrorText says what): tried again
  };

  static constexpr qsizetype kMaxScanBytes = 4096;
  static constexpr qint64 kPortBufferBytes = 16384;
  static constexpr int kRetryMs = 3000;

  explicit TSerialScanner(QObject *parent = nullptr);
  ~TSerialScanner() override;

  // The port to read ("/dev/ttyACM0"); empty: none. A different name closes
  // the port before and opens the new one at once; the same name changes
  // nothing. A name TConfig::IsValidScannerPort refuses is an Error.
  void SetPort(const QString &port);
  QString Port() const { return fPortName; }

  TState State() const { return fState; }
  // What went wrong, for Error; empty otherwise.
  QString ErrorText() const { return fErrorText; }
  // The state in a line for people (Configuration shows it).
  QString StateText() const;

  int RetryMs() const { return fRetry.interval(); }
  void SetRetryMs(int ms) { fRetry.setInterval(ms); }

  // Bytes of an unfinished scan held now (at most kMaxScanBytes).
  qsizetype BufferedBytes() const { return fLine.size(); }
  // How often the port was tried since it was set.
  int Attempts() const { return fAttempts; }

signals:
  void Scanned(const TEntry &entry);
  void ScanTooLong();
  void StateChanged();

private:
  void TryOpen();
  void ReadAvailable();
  void PortFailed();
  void Close();
  void SetState(TState state, const QString &errorText = QString());

  QSerialPort *fPort;  // child; reused for every opening
  QString fPortName;
  TState fState = TState::NotSet;
  QString fErrorText;
  QTimer fRetry;
  int fAttempts = 0;
  QByteArray fLine;       // the scan being read
  bool fAfterCr = false;  // the last byte was CR: an LF right after it ends nothing
  bool fTooLong = false;  // dropping the rest of an over-long scan
};
