#pragma once

#include "values/currency.h"

#include <QTreeWidget>

#include <vector>

// One line of an order as the progress list shows it.
struct TOrderProgressRow
{
  QString Code;         // stock code, or the PLU code when no stock code is known
  QString Description;  // may be empty
  TCurrency Done;       // picked or delivered so far
  TCurrency Total;      // to pick or ordered
};

// Where the user stands in an open order, in the empty area under the
// product scan field: a caption and one row per line ("A100 Blue Pen",
// "1 / 3"). Display only: it never takes the focus or a selection, and it is
// filled from records already fetched. Owned by its Qt parent; UI thread only.
class TOrderProgressList : public QWidget
{
  Q_OBJECT

public:
  explicit TOrderProgressList(QWidget *parent);

  void SetRows(const QString &caption, const std::vector<TOrderProgressRow> &rows);

  QString Caption() const;
  // Each row as "<code> <description>: <done> / <total>", for a reader of the
  // list (the tests).
  QStringList RowTexts() const;

private:
  class QLabel *fCaption;
  QTreeWidget *fList;
};
