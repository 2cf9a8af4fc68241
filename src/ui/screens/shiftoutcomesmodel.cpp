/*
 * Mirrors the shift log's records as list rows and builds each row's text and colour on demand
 * from the record. The constructor takes the log's present content through Reload, then Added and
 * Changed keep the rows in step one record at a time. Since nothing rendered is stored, a changed
 * record needs only a dataChanged for its row.
 */
#include "shiftoutcomesmodel.h"

#include "bookingrecord.h"
#include "readback.h"
#include "shiftlog.h"

#include <QBrush>
#include <QColor>
#include <QStringList>

#include <algorithm>

namespace {

// As the outcome line's colours (see the style sheet): green, red, amber.
QColor Colour(TOutcomeKind kind)
{
  // Uncertain, and a value outside the cases, falls through to amber.
  switch (kind) {
  case TOutcomeKind::Success: return QColor(0x00, 0xE6, 0x76);
  case TOutcomeKind::Refused: return QColor(0xFF, 0x6E, 0x6E);
  case TOutcomeKind::Uncertain: break;
  }
  return QColor(0xFF, 0xC4, 0x00);
}

QString Marked(TOutcomeKind kind, const QString &text)
{
  return QString(TOutcomeLine::Mark(kind)) + u' ' + text;
}

}  // namespace

TShiftOutcomesModel::TShiftOutcomesModel(QObject *parent) : QAbstractListModel(parent)
{
  TShiftLog &log = TShiftLog::Instance();
  // The model is the receiver, so Qt drops these connections when it is destroyed before the log.
  connect(&log, &TShiftLog::Added, this, &TShiftOutcomesModel::Added);
  connect(&log, &TShiftLog::Changed, this, &TShiftOutcomesModel::Changed);
  connect(&log, &TShiftLog::Cleared, this, &TShiftOutcomesModel::Reload);
  Reload();
}

int TShiftOutcomesModel::rowCount(const QModelIndex &parent) const
{
  // A flat list: rows have no children, so a valid parent has none to count.
  return parent.isValid() ? 0 : static_cast<int>(fRows.size());
}

std::shared_ptr<const TBookingRecord> TShiftOutcomesModel::Record(int row) const
{
  if (row < 0 || row >= rowCount())
    return nullptr;
  return fRows[static_cast<size_t>(row)];
}

QVariant TShiftOutcomesModel::data(const QModelIndex &index, int role) const
{
  const std::shared_ptr<const TBookingRecord> record = Record(index.row());
  if (!record)
    return {};
  switch (role) {
  case Qt::DisplayRole:
  case Qt::AccessibleTextRole: return Text(*record);
  case Qt::ForegroundRole:
    // A pending booking has no outcome to colour yet, so it is settled before LineText is asked.
    if (record->Outcome() == TBookingOutcome::Pending)
      return QBrush(QColor(Qt::white));
    return QBrush(Colour(TReadBack::LineText(*record).Kind));
  // A bare pointer that does not keep the record alive; Record(row) gives shared ownership.
  case RecordRole: return QVariant::fromValue(static_cast<const void *>(record.get()));
  default: return {};
  }
}

QString TShiftOutcomesModel::Text(const TBookingRecord &record)
{
  QStringList lines;
  // A record without a task made at 14:03:22 starts with "14:03:22 · Booking".
  lines << record.Time().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" \u00B7 ") +
      (record.Task().isEmpty() ? QStringLiteral("Booking") : record.Task());
  switch (record.Outcome()) {
  case TBookingOutcome::Pending: lines << QStringLiteral("\u2026 Waiting for the server's answer"); break;
  case TBookingOutcome::Booked: lines << Marked(TOutcomeKind::Success, record.Sentence()); break;
  case TBookingOutcome::Refused:
  case TBookingOutcome::NotSent: lines << Marked(TOutcomeKind::Refused, record.Sentence()); break;
  case TBookingOutcome::Uncertain: lines << Marked(TOutcomeKind::Uncertain, record.Sentence()); break;
  }
  // A sentence that is not "booked" does not say what was sent.
  if (record.Outcome() != TBookingOutcome::Booked || record.Sentence().isEmpty())
    lines << TReadBack::What(record);
  // A booked record with a sentence and no check adds nothing below, so its text stays at two
  // lines.
  const TBookingCheck check = record.Check();
  if (check == TBookingCheck::NotCheckable) {
    lines << QStringLiteral("Not checkable: ") + record.CheckSentence();
  } else if (check != TBookingCheck::None) {
    const TReadBack::TLineText text = TReadBack::LineText(record);
    lines << QStringLiteral("Check: ") + Marked(text.Kind, record.CheckSentence());
  } else if (record.Outcome() == TBookingOutcome::Uncertain) {
    // Uncertain with check None: the line says so without a reason, as no check sentence is used.
    lines << QStringLiteral("Not checkable");
  }
  return lines.join(u'\n');
}

void TShiftOutcomesModel::Added(const std::shared_ptr<const TBookingRecord> &record)
{
  beginInsertRows(QModelIndex(), 0, 0);
  fRows.push_front(record);
  endInsertRows();
  const int bound = TShiftLog::kMaxRecords;
  // With 500 rows, the insert makes 501, so row 500, the last, is removed and 500 remain. The log
  // trims its own deque by the same bound.
  if (rowCount() > bound) {
    beginRemoveRows(QModelIndex(), bound, rowCount() - 1);
    fRows.resize(static_cast<size_t>(bound));
    endRemoveRows();
  }
}

void TShiftOutcomesModel::Changed(const std::shared_ptr<const TBookingRecord> &record)
{
  // Compares shared pointers, so it finds this very record and not one with equal content. A
  // record that already dropped off the end can still report, and is then ignored.
  const auto it = std::find(fRows.begin(), fRows.end(), record);
  if (it == fRows.end())
    return;
  const QModelIndex row = index(static_cast<int>(it - fRows.begin()));
  emit dataChanged(row, row);
}

void TShiftOutcomesModel::Reload()
{
  // The rows are replaced between the begin and end calls, as Qt requires, so views discard their
  // old indexes.
  beginResetModel();
  const std::vector<std::shared_ptr<const TBookingRecord>> records = TShiftLog::Instance().Records();
  fRows.assign(records.begin(), records.end());
  endResetModel();
}
