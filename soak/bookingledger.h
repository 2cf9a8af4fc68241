#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The driver's own record of every booking it made through the app, and the
// check of that record against the server's database.
//
// Two kinds of booking are kept: stock put into a storage location (key
// location and PLU code; the server adds the quantity to its row) and items
// sent to the user's scanner list (key PLU code; the server adds the
// quantity as well). Quantities are fixed-point values (scaled by 10000),
// as stored by the server.
//
// Before the run the driver reads the server's rows once (the baseline);
// afterwards every row must equal its baseline plus the sum of the bookings
// the app reported done for that key, and rows that no booking touched must
// be unchanged. As the driver books each key only once in a run of up to
// 10,000 scans, a row then holds exactly that one booking: a booking stored
// twice or lost shows as a difference. A longer run books the keys again, and
// a row must then hold the sum of its bookings.
//
// With outages (the soak's outage mode) a booking can end three ways, as
// the app reported it: done (on the server exactly once), not done (never
// sent, or refused: not on the server at all) or uncertain (sent, and the
// answer was lost: on the server once or not at all, never twice). A row
// must then equal its baseline plus the done bookings plus some of the
// uncertain ones.
//
// The ledger lives in the process whose memory the soak measures. The keys a
// run will book are made known before it starts (Expect*), so that booking
// only adds to a record that exists already and the ledger does not grow with
// the run.
class TBookingLedger
{
public:
  // How a booking ended, as the app reported it.
  enum class TOutcome { Done, NotDone, Uncertain };

  struct TResult
  {
    int Done = 0;            // bookings the app reported done
    int Failed = 0;          // bookings the app reported not done
    int Uncertain = 0;       // bookings whose answer was lost
    int Verified = 0;        // done bookings found on the server, once
    int UncertainFound = 0;  // uncertain bookings the server holds (at most once each)
    int Keys = 0;            // rows checked
    QStringList Problems;    // one line per row that differs
    // Every row as the outcomes say; a run without outages also has no
    // failed or uncertain booking (the driver checks that itself).
    bool Ok() const { return Problems.isEmpty() && Verified == Done; }
  };

  // A key the run may book, with nothing booked yet; checked like every
  // other row (unchanged unless booked).
  void ExpectStockLocation(const QString &location, qint32 plu);
  void ExpectScannerItem(qint32 plu);

  void AddStockLocation(const QString &location, qint32 plu, qint64 quantity, bool done);
  void AddScannerItem(qint32 plu, qint64 quantity, bool done);
  void AddStockLocation(const QString &location, qint32 plu, qint64 quantity, TOutcome outcome);
  void AddScannerItem(qint32 plu, qint64 quantity, TOutcome outcome);
  // Keys recorded, expected or booked (for tests and diagnostics).
  int Records() const { return static_cast<int>(fStock.size() + fScanner.size()); }

  // Reads the baseline; false with an error text when the database cannot
  // be read.
  bool ReadBaseline(const QString &databasePath, const QString &userCode, QString *error);
  // Compares with the database as it is now.
  TResult Verify(const QString &databasePath, QString *error) const;

private:
  struct TKeyTotal
  {
    qint64 Done = 0;    // sum of the quantities reported done
    qint64 Failed = 0;  // sum of the quantities reported failed
    int DoneCount = 0;
    int FailedCount = 0;
    QList<qint64> Uncertain;  // the quantities whose answer was lost
  };
  struct TRows
  {
    QHash<QString, qint64> Stock;    // "A01-01/100001" -> quantity
    QHash<QString, qint64> Scanner;  // "100001" -> quantity
  };

  static QString StockKey(const QString &location, qint32 plu);
  bool ReadRows(const QString &databasePath, TRows &rows, QString *error) const;
  static void Compare(const QString &what, const QHash<QString, qint64> &before, const QHash<QString, qint64> &after,
                      const QHash<QString, TKeyTotal> &booked, TResult &result);
  static void Add(TKeyTotal &total, qint64 quantity, TOutcome outcome);

  QString fUserCode;
  TRows fBaseline;
  QHash<QString, TKeyTotal> fStock;
  QHash<QString, TKeyTotal> fScanner;
  int fDone = 0;
  int fFailed = 0;
  int fUncertain = 0;
};
