#pragma once

#include <QStyledItemDelegate>

#include <functional>

class TProductItemForm;

// Paints the rows of the line selection list: each row shows the content of
// its line card (TProductItemForm), as a picture at the row's place and width.
// The cards come from `cardOf`, which may create them on first use, so a long
// order costs only the cards that are actually shown.
class TProductItemDelegate : public QStyledItemDelegate
{
  Q_OBJECT

public:
  using TCardOf = std::function<TProductItemForm *(int row)>;

  TProductItemDelegate(QObject *parent, TCardOf cardOf, int rowHeight);

  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
  QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
  TCardOf fCardOf;
  int fRowHeight;
};
