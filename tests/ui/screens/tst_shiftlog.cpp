// The one place where the outcomes of the session's bookings arrive.
#include "screens/bookingrecord.h"
#include "screens/shiftlog.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

std::shared_ptr<TBookingRecord> Barcode(int number)
{
  return std::make_shared<TBookingRecord>(TBookingRecord::TNewBarcode{QString::number(number), 101},
                                          u"Deliver Purchase Order"_s, QDateTime::currentDateTime());
}

QString BarcodeOf(const std::shared_ptr<const TBookingRecord> &record)
{
  return std::get<TBookingRecord::TNewBarcode>(record->Figures()).Barcode;
}

}  // namespace

class TShiftLogTest : public QObject
{
  Q_OBJECT

private slots:
  void init() { TShiftLog::Instance().Clear(); }

  // Newest first; beyond the bound the oldest go.
  void newestFirstAndBounded()
  {
    TShiftLog &log = TShiftLog::Instance();
    constexpr int kOver = 3;
    for (int i = 0; i < TShiftLog::kMaxRecords + kOver; ++i)
      log.Add(Barcode(i));
    const auto records = log.Records();
    QCOMPARE(int(records.size()), TShiftLog::kMaxRecords);
    QCOMPARE(BarcodeOf(records.front()), QString::number(TShiftLog::kMaxRecords + kOver - 1));
    QCOMPARE(BarcodeOf(records.back()), QString::number(kOver));
    QCOMPARE(records.front()->Kind(), TBookingKind::NewBarcode);
  }

  // A record reports its outcome once; the log tells of it, also for a record
  // it no longer holds.
  void outcomeReportedOnce()
  {
    TShiftLog &log = TShiftLog::Instance();
    QStringList heard;
    const QMetaObject::Connection connection =
      connect(&log, &TShiftLog::Changed, this, [&](const std::shared_ptr<const TBookingRecord> &record) {
        heard << BarcodeOf(record) + u':' + QString::number(int(record->Outcome()));
      });

    const std::shared_ptr<TBookingRecord> record = Barcode(1);
    log.Add(record);
    QCOMPARE(record->Outcome(), TBookingOutcome::Pending);
    QVERIFY(record->Sentence().isEmpty());
    record->Report(TBookingOutcome::Uncertain, u"May have been booked: check before booking again"_s);
    record->Report(TBookingOutcome::Booked, u"Barcode 1 added"_s);
    QCOMPARE(record->Outcome(), TBookingOutcome::Uncertain);
    QCOMPARE(record->Sentence(), u"May have been booked: check before booking again"_s);

    log.Clear();
    const std::shared_ptr<TBookingRecord> dropped = Barcode(2);
    dropped->Report(TBookingOutcome::Refused, u"Not booked: HTTP Error 500"_s);
    disconnect(connection);

    const int pending = int(TBookingOutcome::Pending);
    const int uncertain = int(TBookingOutcome::Uncertain);
    const int refused = int(TBookingOutcome::Refused);
    QCOMPARE(heard, QStringList({u"1:%1"_s.arg(pending), u"1:%1"_s.arg(uncertain), u"2:%1"_s.arg(refused)}));
  }
};

QTEST_GUILESS_MAIN(TShiftLogTest)

#include "tst_shiftlog.moc"
