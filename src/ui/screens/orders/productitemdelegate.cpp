/*
 * Looks up the row's card through fCardOf and draws the picture that card keeps, requested at the
 * row's current size and pixel ratio.
 */
#include "productitemdelegate.h"

#include "productitemform.h"

#include <QPainter>

TProductItemDelegate::TProductItemDelegate(QObject *parent, TCardOf cardOf, int rowHeight)
  : QStyledItemDelegate(parent)
  , fCardOf(std::move(cardOf))
  , fRowHeight(rowHeight)
{}

void TProductItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
  TProductItemForm *card = fCardOf(index.row());
  // Without a card the row is left unpainted.
  if (!card)
    return;
  const qreal ratio = option.widget ? option.widget->devicePixelRatioF() : painter->device()->devicePixelRatioF();
  painter->drawPixmap(option.rect.topLeft(), card->Picture(option.rect.size(), ratio));
}

QSize TProductItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
  // The height is fixed, while the width is whatever the option offers.
  return {option.rect.width(), fRowHeight};
}
