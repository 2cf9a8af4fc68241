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

TBookingCheck TBookingRecord::Check() const
{
  const std::lock_guard lock(fLock);
  return fCheck;
}

QString TBookingRecord::CheckSentence() const
{
  const std::lock_guard lock(fLock);
  return fCheckSentence;
}

bool TBookingRecord::ResendOffered() const
{
  const std::lock_guard lock(fLock);
  return fResendOffered;
}

void TBookingRecord::ReportCheck(TBookingCheck check, const QString &sentence, bool resendOffered)
{
  {
    const std::lock_guard lock(fLock);
    const bool ended =
      fCheck == TBookingCheck::Booked || fCheck == TBookingCheck::NotBooked || fCheck == TBookingCheck::Unclear;
    if (ended || check == TBookingCheck::None)
      return;
    fCheck = check;
    fCheckSentence = sentence;
    fResendOffered = resendOffered;
  }
  TShiftLog::Instance().Reported(shared_from_this());
}

void TBookingRecord::WithdrawOffer(const QString &sentence)
{
  {
    const std::lock_guard lock(fLock);
    if (!fResendOffered)
      return;
    fResendOffered = false;
    fCheckSentence = sentence;
  }
  TShiftLog::Instance().Reported(shared_from_this());
}
