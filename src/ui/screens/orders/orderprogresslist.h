#pragma once

#include "values/currency.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QTreeView;

// One line of an order as the progress list shows it.
struct TOrderProgressRow
{
  QString Code;         // stock code, or the PLU code when no stock code is known
  QString Description;  // may be empty
  TCurrency Done;       // picked or delivered so far
  TCurrency Total;      // to pick or ordered
  qint32 PLUCode = 0;   // the line's product, for names known later (SetNames)
};

// Where the user stands in an open order, in the empty area under the
// product scan field: a caption and one row per line ("A100 Blue Pen",
// "1 / 3"). Display only: it never takes the focus or a selection, and it is
// filled from records already fetched.
//
// The rows sit in a model that the view asks for the rows it paints only, so
// a list of many lines costs its rows, not a widget item each. A screen that
// learns its products' names later (SetNames) says so with NamesChanged: the
// rows in view are painted again, nothing is rebuilt. The screen asks which
// rows are in view (RowsInView) when InViewChanged says they may be others.
// Owned by its Qt parent; UI thread only.
class TOrderProgressList : public QWidget
{
  Q_OBJECT

public:
  // A product's stock code and description, when known.
  using TName = std::pair<QString, QString>;
  using TNameOf = std::function<std::optional<TName>(qint32 pluCode)>;

  explicit TOrderProgressList(QWidget *parent);
  ~TOrderProgressList() override;

  void SetRows(const QString &caption, std::vector<TOrderProgressRow> rows);
  // Where the rows' names come from: a row whose product has a name there
  // shows it in place of its own Code and Description.
  void SetNames(TNameOf nameOf);
  // Names have become known: the rows are shown again with them.
  void NamesChanged();

  int RowCount() const;
  qint32 RowPLUCode(int row) const;
  // The first and the last row in view (nothing when no row is).
  std::optional<std::pair<int, int>> RowsInView() const;
  QTreeView *View() const { return fList; }

  QString Caption() const;
  // Each row as "<code> <description>: <done> / <total>", for a reader of the
  // list (the tests).
  QStringList RowTexts() const;

signals:
  // The rows in view may be others now: scrolled, resized, new rows.
  void InViewChanged();

private:
  class TRowModel;

  QLabel *fCaption;
  QTreeView *fList;
  TRowModel *fModel;
};
