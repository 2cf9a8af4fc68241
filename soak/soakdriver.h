#pragma once

#include "bookingledger.h"
#include "processsample.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QLineEdit;
class TMainForm;
class TScanForm;

struct TSoakOptions
{
  int Scans = 10000;    // product scans in all
  int WarmUp = 1000;    // scans before the reference sample
  int Every = 500;      // scans between samples
  int BlockScans = 50;  // scans per visit of a task screen
  // Largest growth of any sample over the reference.
  qint64 RssBoundKiB = 1024;
  int TimeoutMs = 30000;  // longest wait for one step of the app
  QString DatabasePath;   // the development server's SQLite file
  // Paced mode (Pace > 0): Product Lookup scans typed at this many codes a
  // second whatever the app is doing, in bursts of Burst codes, then the
  // server's request log (ServerLog) must hold every code whole, in order,
  // once.
  int Pace = 0;
  int Burst = 20;
  QString ServerLog;
};

// Drives the real main window like the scanner does: opens a task from the
// menu, types codes into the focused field and presses Enter, answers the
// location and quantity cards, waits for the app's answer, and closes the
// task again. It cycles through Locate Stock, Scanner Link and Product
// Lookup in blocks of scans; between blocks the app is back on its menu,
// where the samples are taken, so every sample sees the same screens.
//
// Every wait processes events until the app reaches the awaited state (or
// the time-out passes); nothing sleeps.
class TSoakDriver
{
public:
  TSoakDriver(TMainForm &window, TSoakOptions options);

  // Runs the soak and prints the table and the verdict; the exit status.
  int Run();
  // The paced mode (TSoakOptions::Pace); the exit status.
  int RunPaced();

private:
  enum class TTask { LocateStock, ScannerLink, ProductLookup };

  bool WaitUntil(const std::function<bool()> &done, const QString &what);
  bool Settle();
  bool TypeInto(QLineEdit *edit, const QString &text);
  bool OpenTask(TTask task);
  bool CloseTask();
  bool RunLocateStock(int scans);
  bool RunScannerLink(int scans);
  bool RunProductLookup(int scans);
  bool TakeSample();
  void Fail(const QString &message);
  int ErrorReports() const;

  qint32 NextLocatePlu();
  qint32 NextScannerPlu();
  // The quantity entry of a booking: empty (Enter on the preset 1), a
  // quantity, or the next product's PLU code (books 1 and chains).
  enum class TEntry { Preset, Quantity, NextProduct };
  TEntry EntryFor(int booking, bool lastOfBlock) const;

  // One booking's quantity step, shared by the booking screens.
  struct TBookingStep
  {
    bool Done = false;    // the outcome came in time
    bool Failed = false;  // an overlay reported a failure
    QString FailureText;
    qint64 Quantity = 1;  // what was booked
    qint32 Next = 0;      // the next product's PLU code, or 0
  };
  TBookingStep EnterQuantity(TScanForm *form, QLineEdit *codeEdit, QPointer<TScanForm> stackCard,
                             QPointer<TScanForm> messageCard, QLineEdit *quantityEdit, TEntry entry, int bookings,
                             const std::function<qint32()> &nextPlu, const QString &what);

  TMainForm &fWindow;
  TSoakOptions fOptions;
  TBookingLedger fLedger;
  std::vector<TProcessSample> fSamples;
  QElapsedTimer fClock;
  QString fFailure;
  int fScans = 0;
  int fKeys = 0;      // Enter presses
  int fBookings = 0;  // reported done
  int fLocateBookings = 0;
  int fScannerBookings = 0;
  int fLookups = 0;
  int fLocatePlus = 0;
  int fScannerPlus = 0;
};
