/*
 * Keeps running totals per booking key in memory and settles them against two readings of the
 * server's SQLite tables. ReadBaseline must come first, because it stores both the starting rows
 * and the user code that later queries bind. The Add functions then sort each outcome into its
 * key's total and a run-wide counter. Verify reads the rows again and has Compare explain each
 * key's change by its done bookings plus some choice of the uncertain ones. Database rows and
 * bookings meet only through their text keys, so both sides must build them alike.
 */
#include "bookingledger.h"

#include <sqlite3.h>

#include <QSet>

#include <algorithm>
#include <bit>
#include <memory>
#include <numeric>

namespace {

struct TCloseDb
{
  void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
// Statements are owned inside the query lambda of ReadRows, so each is finalized before the
// connection closes.
struct TFinalize
{
  void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using TDb = std::unique_ptr<sqlite3, TCloseDb>;
using TStatement = std::unique_ptr<sqlite3_stmt, TFinalize>;

QString Text(sqlite3_stmt *statement, int column)
{
  // SQLite gives a null pointer for an SQL NULL, which becomes an empty string. The text is copied
  // because SQLite's buffer lasts only until the next step.
  const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
  return text ? QString::fromUtf8(text) : QString();
}

QString Quantity(qint64 scaled)
{
  // Fixed point with four decimals, written without trailing zeros.
  QString text = QString::number(scaled / 10000.0, 'f', 4);
  // Stops at the decimal point, so zeros of the whole part survive: 100000 gives "10.0000", then
  // "10." and finally "10", while 15000 gives "1.5".
  while (text.endsWith(u'0'))
    text.chop(1);
  if (text.endsWith(u'.'))
    text.chop(1);
  return text;
}

}  // namespace

QString TBookingLedger::StockKey(const QString &location, qint32 plu)
{
  // The PLU code holds no slash, so the last one always parts the two fields, even if the location
  // contains slashes.
  return location + u'/' + QString::number(plu);
}

void TBookingLedger::ExpectStockLocation(const QString &location, qint32 plu)
{
  const QString key = StockKey(location, plu);
  // Inserting over an existing key would wipe what is already booked on it.
  if (!fStock.contains(key))
    fStock.insert(key, TKeyTotal{});
}

void TBookingLedger::ExpectScannerItem(qint32 plu)
{
  const QString key = QString::number(plu);
  if (!fScanner.contains(key))
    fScanner.insert(key, TKeyTotal{});
}

void TBookingLedger::Add(TKeyTotal &total, qint64 quantity, TOutcome outcome)
{
  switch (outcome) {
  case TOutcome::Done:
    total.Done += quantity;
    ++total.DoneCount;
    break;
  case TOutcome::NotDone:
    total.Failed += quantity;
    ++total.FailedCount;
    break;
  // Kept one by one instead of summed, because Compare has to try each quantity as stored or not
  // stored.
  case TOutcome::Uncertain: total.Uncertain << quantity; break;
  }
}

void TBookingLedger::AddStockLocation(const QString &location, qint32 plu, qint64 quantity, bool done)
{
  AddStockLocation(location, plu, quantity, done ? TOutcome::Done : TOutcome::NotDone);
}

void TBookingLedger::AddScannerItem(qint32 plu, qint64 quantity, bool done)
{
  AddScannerItem(plu, quantity, done ? TOutcome::Done : TOutcome::NotDone);
}

void TBookingLedger::AddStockLocation(const QString &location, qint32 plu, qint64 quantity, TOutcome outcome)
{
  // The index operator creates an empty total for a key that was not announced, so such a booking
  // is still recorded.
  Add(fStock[StockKey(location, plu)], quantity, outcome);
  ++(outcome == TOutcome::Done ? fDone : outcome == TOutcome::NotDone ? fFailed : fUncertain);
}

void TBookingLedger::AddScannerItem(qint32 plu, qint64 quantity, TOutcome outcome)
{
  Add(fScanner[QString::number(plu)], quantity, outcome);
  ++(outcome == TOutcome::Done ? fDone : outcome == TOutcome::NotDone ? fFailed : fUncertain);
}

bool TBookingLedger::ReadBaseline(const QString &databasePath, const QString &userCode, QString *error)
{
  // Must be set before ReadRows, which binds it in the scanner query; Verify later reads the same
  // user's rows.
  fUserCode = userCode;
  return ReadRows(databasePath, fBaseline, error);
}

bool TBookingLedger::ReadRows(const QString &databasePath, TRows &rows, QString *error) const
{
  // The server keeps the file open in WAL mode; a second connection reads a
  // consistent snapshot without disturbing it. Only SELECTs are run here.
  sqlite3 *raw = nullptr;
  // Without the create flag a wrong path is an error instead of a new, empty database.
  const int opened = sqlite3_open_v2(databasePath.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  // SQLite usually hands out a handle even when opening fails, so it is owned before the check.
  // The error text is read while it is still open.
  TDb db(raw);
  if (opened != SQLITE_OK) {
    *error = QStringLiteral("cannot open %1: %2").arg(databasePath, QString::fromUtf8(sqlite3_errmsg(raw)));
    return false;
  }
  // A lock held by the server is waited for up to five seconds before a step reports busy.
  sqlite3_busy_timeout(db.get(), 5000);
  const auto query = [&](const char *sql, const auto &row) {
    sqlite3_stmt *rawStatement = nullptr;
    if (sqlite3_prepare_v2(db.get(), sql, -1, &rawStatement, nullptr) != SQLITE_OK) {
      *error = QString::fromUtf8(sqlite3_errmsg(db.get()));
      return false;
    }
    TStatement statement(rawStatement);
    const QByteArray user = fUserCode.toUtf8();
    // Only the scanner query has a parameter. SQLite takes its own copy of the bytes, as the array
    // is destroyed before the statement.
    if (sqlite3_bind_parameter_count(statement.get()) > 0)
      sqlite3_bind_text(statement.get(), 1, user.constData(), static_cast<int>(user.size()), SQLITE_TRANSIENT);
    int step;
    while ((step = sqlite3_step(statement.get())) == SQLITE_ROW)
      row(statement.get());
    // The loop also ends on an error, and rows read up to then must not pass for a complete
    // result.
    if (step != SQLITE_DONE) {
      *error = QString::fromUtf8(sqlite3_errmsg(db.get()));
      return false;
    }
    return true;
  };
  rows = {};
  return query("SELECT location, plucode, quantity FROM stocklocation",
               [&](sqlite3_stmt *s) {
                 rows.Stock.insert(StockKey(Text(s, 0), sqlite3_column_int(s, 1)), sqlite3_column_int64(s, 2));
               }) &&
    query("SELECT plucode, qty FROM scanneritem WHERE usercode = ?1", [&](sqlite3_stmt *s) {
           rows.Scanner.insert(QString::number(sqlite3_column_int(s, 0)), sqlite3_column_int64(s, 1));
         });
}

void TBookingLedger::Compare(const QString &what, const QHash<QString, qint64> &before,
                             const QHash<QString, qint64> &after, const QHash<QString, TKeyTotal> &booked,
                             TResult &result)
{
  // The union of all three sources catches rows that appeared, vanished or changed without a
  // booking. A key missing from one of them counts as zero there.
  QSet<QString> keys;
  for (auto it = before.cbegin(); it != before.cend(); ++it)
    keys.insert(it.key());
  for (auto it = after.cbegin(); it != after.cend(); ++it)
    keys.insert(it.key());
  for (auto it = booked.cbegin(); it != booked.cend(); ++it)
    keys.insert(it.key());

  for (const QString &key : keys) {
    const qint64 change = after.value(key) - before.value(key);
    const TKeyTotal total = booked.value(key);
    // Expected keys without a booking are compared too, but not counted here.
    if (total.DoneCount > 0 || total.FailedCount > 0 || !total.Uncertain.isEmpty())
      ++result.Keys;
    // The uncertain bookings the server may hold: any of them once. A key
    // gets at most a few in a run, so every choice is tried.
    const int uncertain = static_cast<int>(std::min<qsizetype>(total.Uncertain.size(), 16));
    int found = -1;
    // Each bit of chosen stands for one uncertain booking. With 10000 done, 10000 and 20000
    // uncertain and a change of 30000, masks 0 and 1 give 10000 and 20000; mask 2 gives 30000, so
    // found becomes 1. Mask 0 comes first, so done bookings alone are preferred.
    for (int chosen = 0; chosen < (1 << uncertain) && found < 0; ++chosen) {
      qint64 sum = total.Done;
      for (int i = 0; i < uncertain; ++i)
        if (chosen & (1 << i))
          sum += total.Uncertain.at(i);
      if (change == sum)
        found = std::popcount(static_cast<unsigned>(chosen));
    }
    // Zero is a match as well: the done bookings explain the change without any uncertain one.
    if (found >= 0) {
      result.Verified += total.DoneCount;
      result.UncertainFound += found;
      continue;
    }
    QString line = QStringLiteral("%1 %2: the server changed by %3, the app reported %4 done (%5 bookings)")
                     .arg(what, key, Quantity(change), Quantity(total.Done))
                     .arg(total.DoneCount);
    if (!total.Uncertain.isEmpty())
      line += QStringLiteral(" and %1 uncertain").arg(total.Uncertain.size());
    if (total.DoneCount == 0 && total.FailedCount == 0 && total.Uncertain.isEmpty())
      line += QStringLiteral(": no booking of this run touched it");
    else if (change > total.Done + std::accumulate(total.Uncertain.cbegin(), total.Uncertain.cend(), qint64{0}))
      line += QStringLiteral(": more on the server than booked (stored twice?)");
    else if (change < total.Done)
      line += QStringLiteral(": less on the server than booked (lost?)");
    else
      line += QStringLiteral(": no choice of the uncertain bookings adds up to it");
    // Failed quantities never enter the sum, but may hint at where an unexplained change came
    // from.
    if (total.FailedCount > 0)
      line += QStringLiteral("; %1 failed bookings of %2").arg(total.FailedCount).arg(Quantity(total.Failed));
    result.Problems << line;
  }
}

TBookingLedger::TResult TBookingLedger::Verify(const QString &databasePath, QString *error) const
{
  TResult result;
  result.Done = fDone;
  result.Failed = fFailed;
  result.Uncertain = fUncertain;
  TRows now;
  // On a read error the counters are already filled in, while Verified stays 0 and the error
  // becomes a problem line, so Ok is false.
  if (!ReadRows(databasePath, now, error)) {
    result.Problems << *error;
    return result;
  }
  Compare(QStringLiteral("stock location"), fBaseline.Stock, now.Stock, fStock, result);
  Compare(QStringLiteral("scanner item %1").arg(fUserCode), fBaseline.Scanner, now.Scanner, fScanner, result);
  return result;
}
