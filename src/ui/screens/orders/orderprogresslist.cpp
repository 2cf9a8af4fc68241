#include "orderprogresslist.h"

#include "shell/regional.h"

#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

TOrderProgressList::TOrderProgressList(QWidget *parent)
  : QWidget(parent)
  , fCaption(new QLabel(this))
  , fList(new QTreeWidget(this))
{
  setObjectName(QStringLiteral("OrderProgress"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  fCaption->setObjectName(QStringLiteral("OrderProgressCaption"));
  fCaption->setTextFormat(Qt::PlainText);
  layout->addWidget(fCaption);
  fList->setObjectName(QStringLiteral("OrderProgressList"));
  fList->setColumnCount(2);
  fList->setHeaderHidden(true);
  fList->setRootIsDecorated(false);
  fList->setFocusPolicy(Qt::NoFocus);
  fList->setSelectionMode(QAbstractItemView::NoSelection);
  fList->setUniformRowHeights(true);
  fList->setTextElideMode(Qt::ElideRight);
  fList->header()->setStretchLastSection(false);
  fList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  fList->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  layout->addWidget(fList, 1);
}

void TOrderProgressList::SetRows(const QString &caption, const std::vector<TOrderProgressRow> &rows)
{
  fCaption->setText(caption);
  fList->clear();
  QList<QTreeWidgetItem *> items;
  items.reserve(static_cast<qsizetype>(rows.size()));
  for (const TOrderProgressRow &row : rows) {
    auto *item = new QTreeWidgetItem();
    item->setText(0, row.Description.isEmpty() ? row.Code : row.Code + u' ' + row.Description);
    item->setText(1, TRegional::Number(row.Done) + QStringLiteral(" / ") + TRegional::Number(row.Total));
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    items.append(item);
  }
  fList->addTopLevelItems(items);
}

QString TOrderProgressList::Caption() const
{
  return fCaption->text();
}

QStringList TOrderProgressList::RowTexts() const
{
  QStringList texts;
  for (int i = 0; i < fList->topLevelItemCount(); ++i)
    texts << fList->topLevelItem(i)->text(0) + QStringLiteral(": ") + fList->topLevelItem(i)->text(1);
  return texts;
}
