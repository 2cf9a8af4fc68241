#pragma once

#include <QObject>

#include <deque>
#include <memory>
#include <vector>

class TBookingRecord;

// The bookings of this session, newest first: the one place where every
// booking's outcome, and the check of an uncertain one, arrives, also after
// the screen that made it has closed. The shift's list (TShiftOutcomesForm)
// shows it; the main window shows the outcomes nobody else could (Unseen).
//
// Kept in memory only, like everything of the terminal's business: gone when
// the program ends.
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
  static constexpr int kMaxRecords = 500;

  static TShiftLog &Instance();

  // A booking that has just started (TBooking).
  void Add(std::shared_ptr<const TBookingRecord> record);
  // A record's outcome has arrived (TBookingRecord::Report).
  void Reported(const std::shared_ptr<const TBookingRecord> &record);

  // An outcome or a check result that arrived when the task that made the
  // booking was closed (TBooking): the main window shows it on the menu.
  void ReportUnseen(const std::shared_ptr<const TBookingRecord> &record);

  // The records kept, newest first.
  std::vector<std::shared_ptr<const TBookingRecord>> Records() const;
  void Clear();

signals:
  // A record was added (also told by Changed, right after).
  void Added(const std::shared_ptr<const TBookingRecord> &record);
  // A record was added, or got its outcome or a new state of its check.
  void Changed(const std::shared_ptr<const TBookingRecord> &record);
  // See ReportUnseen.
  void Unseen(const std::shared_ptr<const TBookingRecord> &record);
  // Every record was dropped (Clear).
  void Cleared();

private:
  explicit TShiftLog(QObject *parent);

  std::deque<std::shared_ptr<const TBookingRecord>> fRecords;
};
