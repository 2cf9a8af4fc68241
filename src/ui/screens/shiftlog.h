#pragma once

#include <QObject>

#include <deque>
#include <memory>
#include <vector>

class TBookingRecord;

// The bookings of this session, newest first: the one place where every
// booking's outcome arrives, also after the screen that made it has closed.
// Nothing shows it yet; a list of the shift's bookings and the checks of
// uncertain ones build on it.
//
// Bounded: beyond kMaxRecords the oldest records drop off the list (a record
// that is still pending then gets its outcome all the same, the list just no
// longer holds it).
//
// One per session (Instance), a child of the application object. UI thread
// only.
class TShiftLog final : public QObject
{
  Q_OBJECT

public:
  static constexpr int kMaxRecords = 200;

  static TShiftLog &Instance();

  // A booking that has just started (TBooking).
  void Add(std::shared_ptr<const TBookingRecord> record);
  // A record's outcome has arrived (TBookingRecord::Report).
  void Reported(const std::shared_ptr<const TBookingRecord> &record);

  // The records kept, newest first.
  std::vector<std::shared_ptr<const TBookingRecord>> Records() const;
  void Clear();

signals:
  // A record was added or got its outcome.
  void Changed(const std::shared_ptr<const TBookingRecord> &record);

private:
  explicit TShiftLog(QObject *parent);

  std::deque<std::shared_ptr<const TBookingRecord>> fRecords;
};
