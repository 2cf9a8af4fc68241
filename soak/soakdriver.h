#pragma once

#include "bookingledger.h"
#include "processsample.h"
#include "stallproxy.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class QLineEdit;
class TBookingRecord;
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
  // Dead spots: the app talks to the server (UpstreamPort) through a proxy
  // that goes silent on command (TStallProxy), with the program's own limits.
  int UpstreamPort = 0;
  // The outage timeline (TimelineSilentS > 0): one lookup sent as the
  // server goes silent for this long, a scan refused in the middle, the
  // probes, the way back and the next scan, each with its time.
  int TimelineSilentS = 0;
  // The outage soak (OutageMinutes > 0): Locate Stock and Scanner Link
  // bookings for this many minutes, the server silent for OutageS seconds
  // in every minute; every booking the app reported done must be on the
  // server exactly once, none reported not sent there at all, an uncertain
  // one at most once.
  int OutageMinutes = 0;
  int OutageS = 10;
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
  // The outage timeline and the outage soak (TSoakOptions); the exit status.
  int RunTimeline();
  int RunOutages();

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

  // The outage soak: one booking of Locate Stock or Scanner Link, as far as
  // the app lets it go; false when the run has failed.
  bool OutageBooking(TTask task, int booking);
  // A dead spot got in the way of the booking of `plu`: a scan or a
  // quantity tried while offline (refused at once; a refused quantity goes
  // into the ledger as not done), then back to the task's start once the
  // connection is back.
  bool Recover(TTask task, qint32 plu);
  // Whether anything on the task's stacks is a message (an error, a
  // warning), not the busy indicator; its text.
  static QString ShownMessage(const TScanForm *form);
  // Points the app at the proxy (before its first request); `noteRequests`
  // as for TStallProxy.
  void UseProxy(bool noteRequests);

  TMainForm &fWindow;
  std::unique_ptr<TStallProxy> fProxy;
  int fRefusals = 0;         // scans and Enters refused at once while offline
  int fDisturbances = 0;     // bookings a dead spot got in the way of
  int fRefusedBookings = 0;  // quantities refused at once while offline
  // The outage soak: bookings the app started, and those without an
  // outcome yet.
  int fStarted = 0;
  std::unordered_map<const TBookingRecord *, std::shared_ptr<const TBookingRecord>> fPending;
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
