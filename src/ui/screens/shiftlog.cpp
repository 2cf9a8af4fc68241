/*
 * Keeps the session's booking records in a deque and announces each change by a signal. Views read
 * Records once and then follow the signals; Reported and ReportUnseen pass a record on without
 * touching the deque.
 */
#include "shiftlog.h"

#include "bookingrecord.h"

#include <QCoreApplication>
#include <QPointer>

TShiftLog::TShiftLog(QObject *parent) : QObject(parent) {}

TShiftLog &TShiftLog::Instance()
{
  // Lives as long as the application object (its child).
  static QPointer<TShiftLog> instance;
  // QPointer turns null when the application object deletes its child, so no dangling pointer is
  // returned.
  if (!instance)
    instance = new TShiftLog(QCoreApplication::instance());
  return *instance;
}

void TShiftLog::Add(std::shared_ptr<const TBookingRecord> record)
{
  fRecords.push_front(record);
  while (fRecords.size() > static_cast<size_t>(kMaxRecords))
    fRecords.pop_back();
  // Added goes before Changed so that a listener has the row before it is told to update it.
  emit Added(record);
  emit Changed(record);
}

void TShiftLog::Reported(const std::shared_ptr<const TBookingRecord> &record)
{
  emit Changed(record);
}

void TShiftLog::ReportUnseen(const std::shared_ptr<const TBookingRecord> &record)
{
  emit Unseen(record);
}

std::vector<std::shared_ptr<const TBookingRecord>> TShiftLog::Records() const
{
  return {fRecords.begin(), fRecords.end()};
}

void TShiftLog::Clear()
{
  fRecords.clear();
  emit Cleared();
}
