#include "orderprogresslist.h"

#include "shell/regional.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTreeView>
#include <QVBoxLayout>

// The rows of the list, two columns: the product ("A100 Blue Pen") and the
// figures ("1 / 3"). Texts are formed when the view asks for them.
class TOrderProgressList::TRowModel final : public QAbstractTableModel
{
public:
  explicit TRowModel(QObject *parent) : QAbstractTableModel(parent) {}

  void SetRows(std::vector<TOrderProgressRow> rows)
  {
    beginResetModel();
    fRows = std::move(rows);
    endResetModel();
  }
  void SetNames(TNameOf nameOf) { fNameOf = std::move(nameOf); }
  const TOrderProgressRow &Row(int row) const { return fRows.at(static_cast<size_t>(row)); }

  QString Text(int row, int column) const
  {
    const TOrderProgressRow &line = Row(row);
    if (column == 1)
      return TRegional::Number(line.Done) + QStringLiteral(" / ") + TRegional::Number(line.Total);
    QString code = line.Code;
    QString description = line.Description;
    if (fNameOf) {
      if (const std::optional<TName> name = fNameOf(line.PLUCode)) {
        code = name->first;
        description = name->second;
      }
    }
    return description.isEmpty() ? code : code + u' ' + description;
  }

  int rowCount(const QModelIndex &parent) const override
  {
    return parent.isValid() ? 0 : static_cast<int>(fRows.size());
  }
  int columnCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : 2; }
  QVariant data(const QModelIndex &index, int role) const override
  {
    if (!index.isValid() || index.row() >= static_cast<int>(fRows.size()))
      return {};
    if (role == Qt::DisplayRole)
      return Text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole && index.column() == 1)
      return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    return {};
  }

private:
  std::vector<TOrderProgressRow> fRows;
  TNameOf fNameOf;
};

TOrderProgressList::TOrderProgressList(QWidget *parent)
  : QWidget(parent)
  , fCaption(new QLabel(this))
  , fList(new QTreeView(this))
  , fModel(new TRowModel(this))
{
  setObjectName(QStringLiteral("OrderProgress"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  fCaption->setObjectName(QStringLiteral("OrderProgressCaption"));
  fCaption->setTextFormat(Qt::PlainText);
  layout->addWidget(fCaption);
  fList->setObjectName(QStringLiteral("OrderProgressList"));
  fList->setModel(fModel);
  fList->setHeaderHidden(true);
  fList->setRootIsDecorated(false);
  fList->setItemsExpandable(false);
  fList->setFocusPolicy(Qt::NoFocus);
  fList->setSelectionMode(QAbstractItemView::NoSelection);
  fList->setUniformRowHeights(true);
  fList->setTextElideMode(Qt::ElideRight);
  fList->header()->setStretchLastSection(false);
  fList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  fList->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  layout->addWidget(fList, 1);
  // Scrolling moves the rows in view; so does a new size, which changes the
  // scroll range.
  connect(fList->verticalScrollBar(), &QScrollBar::valueChanged, this, &TOrderProgressList::InViewChanged);
  connect(fList->verticalScrollBar(), &QScrollBar::rangeChanged, this, &TOrderProgressList::InViewChanged);
}

TOrderProgressList::~TOrderProgressList() = default;

void TOrderProgressList::SetRows(const QString &caption, std::vector<TOrderProgressRow> rows)
{
  fCaption->setText(caption);
  fModel->SetRows(std::move(rows));
  emit InViewChanged();
}

void TOrderProgressList::SetNames(TNameOf nameOf)
{
  fModel->SetNames(std::move(nameOf));
  NamesChanged();
}

void TOrderProgressList::NamesChanged()
{
  // The texts are formed when a row is painted, and a name changes neither
  // a row's height nor the figures' column: painting the rows in view again
  // is all it takes, however long the list.
  fList->viewport()->update();
}

int TOrderProgressList::RowCount() const
{
  return fModel->rowCount({});
}

qint32 TOrderProgressList::RowPLUCode(int row) const
{
  return fModel->Row(row).PLUCode;
}

std::optional<std::pair<int, int>> TOrderProgressList::RowsInView() const
{
  const int count = RowCount();
  if (count == 0 || !fList->isVisible())
    return std::nullopt;
  const QWidget *viewport = fList->viewport();
  const QModelIndex top = fList->indexAt(QPoint(0, 0));
  if (!top.isValid())
    return std::nullopt;
  const QModelIndex bottom = fList->indexAt(QPoint(0, qMax(0, viewport->height() - 1)));
  return std::pair(top.row(), bottom.isValid() ? bottom.row() : count - 1);
}

QString TOrderProgressList::Caption() const
{
  return fCaption->text();
}

QStringList TOrderProgressList::RowTexts() const
{
  QStringList texts;
  for (int i = 0; i < RowCount(); ++i)
    texts << fModel->Text(i, 0) + QStringLiteral(": ") + fModel->Text(i, 1);
  return texts;
}
