#include "bookingrecord.h"

#include "shiftlog.h"

static_assert(std::variant_size_v<TBookingRecord::TFigures> == static_cast<size_t>(TBookingKind::StockLocation) + 1,
              "one kind per figures type, in the same order");

TBookingRecord::TBookingRecord(TFigures figures, const QString &task, const QDateTime &time)
  : fKind(static_cast<TBookingKind>(figures.index()))
  , fTask(task)
  , fTime(time)
  , fFigures(std::move(figures))
{}

TBookingRecord::TFigures TBookingRecord::Figures() const
{
  const std::lock_guard lock(fLock);
  return fFigures;
}

TBookingOutcome TBookingRecord::Outcome() const
{
  const std::lock_guard lock(fLock);
  return fOutcome;
}

QString TBookingRecord::Sentence() const
{
  const std::lock_guard lock(fLock);
  return fSentence;
}

void TBookingRecord::Report(TBookingOutcome outcome, const QString &sentence)
{
  {
    const std::lock_guard lock(fLock);
    if (fOutcome != TBookingOutcome::Pending || outcome == TBookingOutcome::Pending)
      return;
    fOutcome = outcome;
    fSentence = sentence;
  }
  TShiftLog::Instance().Reported(shared_from_this());
}
