// The soak driver's booking ledger: a long run books the same keys again and
// again, the ledger keeps one record per key however many bookings it takes,
// and the check against the server's rows still finds a booking stored twice
// or lost.

#include "bookingledger.h"

#include <sqlite3.h>

#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qint64 kScale = 10000;

// A database file with the two tables the ledger reads, in the server's
// shape.
class TShopFile
{
public:
  explicit TShopFile(const QString &path) : fPath(path)
  {
    Run("CREATE TABLE stocklocation (location TEXT, plucode INTEGER, quantity INTEGER);"
        "CREATE TABLE scanneritem (usercode TEXT, plucode INTEGER, qty INTEGER);"
        "INSERT INTO stocklocation VALUES ('A01-01', 100001, 50000);"
        "INSERT INTO scanneritem VALUES ('SOAK', 105001, 10000), ('OTHER', 105002, 10000);");
  }

  // What the server does for a booking that reached it.
  void Book(const QString &what)
  {
    if (what == u"stock"_s)
      Run("UPDATE stocklocation SET quantity = quantity + 20000 WHERE location = 'A01-01' AND plucode = 100001;");
    else if (what == u"scanner"_s)
      Run("UPDATE scanneritem SET qty = qty + 20000 WHERE usercode = 'SOAK' AND plucode = 105001;");
    else if (what == u"other user"_s)
      Run("UPDATE scanneritem SET qty = qty + 20000 WHERE usercode = 'OTHER' AND plucode = 105002;");
  }

  const QString &Path() const { return fPath; }

private:
  void Run(const char *sql)
  {
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(fPath.toUtf8().constData(), &db), SQLITE_OK);
    char *message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    const QString text = QString::fromUtf8(message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
    QVERIFY2(rc == SQLITE_OK, qPrintable(text));
  }

  QString fPath;
};

}  // namespace

class TBookingLedgerTest : public QObject
{
  Q_OBJECT

private slots:
  void repeatedBookingsKeepOneRecordPerKey();
  void verifiesTheSumOfRepeatedBookings_data();
  void verifiesTheSumOfRepeatedBookings();
  void verifiesOutcomesOfADeadSpot_data();
  void verifiesOutcomesOfADeadSpot();
};

// Three rounds over the expected keys, as a run of 50,000 scans makes: the
// ledger has exactly the records it had before the first booking.
void TBookingLedgerTest::repeatedBookingsKeepOneRecordPerKey()
{
  TBookingLedger ledger;
  for (qint32 plu = 100001; plu <= 100100; ++plu) {
    ledger.ExpectStockLocation(u"B%1-01"_s.arg(plu % 8 + 1, 2, 10, QChar(u'0')), plu);
    ledger.ExpectScannerItem(plu + 5000);
  }
  const int expected = ledger.Records();
  QCOMPARE(expected, 200);
  for (int round = 0; round < 3; ++round)
    for (qint32 plu = 100001; plu <= 100100; ++plu) {
      ledger.AddStockLocation(u"B%1-01"_s.arg(plu % 8 + 1, 2, 10, QChar(u'0')), plu, 2 * kScale, true);
      ledger.AddScannerItem(plu + 5000, 3 * kScale, round != 1);
    }
  QCOMPARE(ledger.Records(), expected);
}

// One stock key and one scanner key, each booked three times as the app
// reported; the server stored `stored` of them. Rows of other users and keys
// no booking touched take part as well.
void TBookingLedgerTest::verifiesTheSumOfRepeatedBookings_data()
{
  QTest::addColumn<QStringList>("stored");
  QTest::addColumn<int>("verified");
  QTest::addColumn<QString>("problem");

  const QStringList all = {u"stock"_s, u"stock"_s, u"stock"_s, u"scanner"_s, u"scanner"_s, u"scanner"_s};
  QTest::newRow("every booking once") << all << 6 << QString();
  QTest::newRow("one stored twice") << (all + QStringList{u"stock"_s}) << 3 << u"stored twice?"_s;
  QTest::newRow("one lost") << all.mid(1) << 3 << u"lost?"_s;
  QTest::newRow("another user's row is not ours") << (all + QStringList{u"other user"_s}) << 6 << QString();
}

void TBookingLedgerTest::verifiesTheSumOfRepeatedBookings()
{
  QFETCH(QStringList, stored);
  QFETCH(int, verified);
  QFETCH(QString, problem);

  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  TShopFile shop(dir.filePath(u"shop.db"_s));
  QString error;
  TBookingLedger ledger;
  QVERIFY2(ledger.ReadBaseline(shop.Path(), u"SOAK"_s, &error), qPrintable(error));
  ledger.ExpectStockLocation(u"A01-01"_s, 100001);
  ledger.ExpectScannerItem(105001);
  ledger.ExpectStockLocation(u"A01-02"_s, 100002);  // never booked
  for (int i = 0; i < 3; ++i) {
    ledger.AddStockLocation(u"A01-01"_s, 100001, 2 * kScale, true);
    ledger.AddScannerItem(105001, 2 * kScale, true);
  }
  for (const QString &what : stored)
    shop.Book(what);

  const TBookingLedger::TResult result = ledger.Verify(shop.Path(), &error);
  QCOMPARE(result.Done, 6);
  QCOMPARE(result.Verified, verified);
  QCOMPARE(result.Ok(), problem.isEmpty());
  if (!problem.isEmpty()) {
    QCOMPARE(result.Problems.size(), 1);
    QVERIFY2(result.Problems.first().contains(problem), qPrintable(result.Problems.first()));
  }
}

// A dead spot's outcomes on one stock key: two bookings done, one not done
// (never sent), two uncertain (sent, answer lost). The server may hold
// either uncertain one or both, never one twice, and never the one not done.
void TBookingLedgerTest::verifiesOutcomesOfADeadSpot_data()
{
  QTest::addColumn<int>("stored");  // bookings of 2 the server applied
  QTest::addColumn<int>("uncertainFound");
  QTest::addColumn<QString>("problem");

  QTest::newRow("the done ones only") << 2 << 0 << QString();
  QTest::newRow("and one uncertain") << 3 << 1 << QString();
  QTest::newRow("and both uncertain") << 4 << 2 << QString();
  QTest::newRow("one more: the not done one, or one twice") << 5 << 0 << u"stored twice?"_s;
  QTest::newRow("a done one lost") << 1 << 0 << u"lost?"_s;
}

void TBookingLedgerTest::verifiesOutcomesOfADeadSpot()
{
  QFETCH(int, stored);
  QFETCH(int, uncertainFound);
  QFETCH(QString, problem);

  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  TShopFile shop(dir.filePath(u"shop.db"_s));
  QString error;
  TBookingLedger ledger;
  QVERIFY2(ledger.ReadBaseline(shop.Path(), u"SOAK"_s, &error), qPrintable(error));
  using TOutcome = TBookingLedger::TOutcome;
  for (const TOutcome outcome :
       {TOutcome::Done, TOutcome::Uncertain, TOutcome::NotDone, TOutcome::Done, TOutcome::Uncertain})
    ledger.AddStockLocation(u"A01-01"_s, 100001, 2 * kScale, outcome);
  for (int i = 0; i < stored; ++i)
    shop.Book(u"stock"_s);

  const TBookingLedger::TResult result = ledger.Verify(shop.Path(), &error);
  QCOMPARE(result.Done, 2);
  QCOMPARE(result.Failed, 1);
  QCOMPARE(result.Uncertain, 2);
  QCOMPARE(result.Ok(), problem.isEmpty());
  if (problem.isEmpty()) {
    QCOMPARE(result.Verified, 2);
    QCOMPARE(result.UncertainFound, uncertainFound);
  } else {
    QCOMPARE(result.Problems.size(), 1);
    QVERIFY2(result.Problems.first().contains(problem), qPrintable(result.Problems.first()));
  }
}

QTEST_GUILESS_MAIN(TBookingLedgerTest)
#include "tst_bookingledger.moc"
