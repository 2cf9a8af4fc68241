#include "productitemdelegate.h"

#include "productitemform.h"

#include <QLayout>
#include <QPainter>

TProductItemDelegate::TProductItemDelegate(QObject *parent, TCardOf cardOf, int rowHeight)
  : QStyledItemDelegate(parent)
  , fCardOf(std::move(cardOf))
  , fRowHeight(rowHeight)
{
}

void TProductItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
  TProductItemForm *card = fCardOf(index.row());
  if (!card)
    return;
  QWidget *content = card->Layout();
  if (content->size() != option.rect.size()) {
    content->resize(option.rect.size());
    if (QLayout *layout = content->layout())
      layout->activate();
  }
  painter->save();
  content->render(painter, option.rect.topLeft(), QRegion(), QWidget::DrawChildren);
  painter->restore();
}

QSize TProductItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
  return {option.rect.width(), fRowHeight};
}
