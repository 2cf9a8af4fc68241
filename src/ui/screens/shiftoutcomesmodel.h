#pragma once

#include <QAbstractListModel>

#include <deque>
#include <memory>

class TBookingRecord;

// The shift's bookings as a list, newest first, in step with the shift log
// (TShiftLog): a new booking comes in at the top, a record's outcome or a
// new state of its check updates its row in place, beyond the log's bound
// the oldest row goes.
//
// A row's text, one fact a line:
//   14:03:22 · Label Printing           the time and the task
//   ? May have been booked: check ...   the outcome (mark and sentence)
//   3 labels of PLU 101                 what was sent, unless it was booked
//   Check: ✓ Booked (checked ...)       an uncertain booking's check, or
//                                       "Not checkable: ..." where no read
//                                       exists
// Its colour follows the last word on it: green booked, red not booked,
// amber uncertain or unclear. The record is the row's RecordRole.
//
// Holds the records it shows (shared with the log), so at most the log's
// bound of them. UI thread only.
class TShiftOutcomesModel final : public QAbstractListModel
{
  Q_OBJECT

public:
  enum TRole { RecordRole = Qt::UserRole + 1 };

  explicit TShiftOutcomesModel(QObject *parent = nullptr);

  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

  // The record of a row (null outside the rows).
  std::shared_ptr<const TBookingRecord> Record(int row) const;
  // A row's text (see above).
  static QString Text(const TBookingRecord &record);

private:
  void Added(const std::shared_ptr<const TBookingRecord> &record);
  void Changed(const std::shared_ptr<const TBookingRecord> &record);
  void Reload();

  std::deque<std::shared_ptr<const TBookingRecord>> fRows;
};
