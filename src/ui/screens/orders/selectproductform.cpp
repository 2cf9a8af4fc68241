#include "selectproductform.h"
#include "ui_selectproductform.h"

#include "productitemdelegate.h"
#include "productitemform.h"

#include "events/events.h"
#include "web/webpurchaseorder.h"

#include <QItemSelectionModel>
#include <QListView>
#include <QStandardItemModel>

TSelectProductForm::TSelectProductForm(QWidget *owner, TWebPurchaseOrder &purchaseOrder)
  : TScreen(owner)
  , ui(std::make_unique<Ui::TSelectProductForm>())
  , fPurchaseOrder(purchaseOrder)
{
  ui->setupUi(this);
  connect(ui->SelectButton, &QPushButton::clicked, this, &TSelectProductForm::SelectButtonClick);
  connect(ui->CancelButton, &QPushButton::clicked, this, &TSelectProductForm::CancelButtonClick);
  FormCreate();
}

TSelectProductForm::~TSelectProductForm()
{
  FormDestroy();
}

void TSelectProductForm::FormCreate()
{
  const int count = static_cast<int>(fPurchaseOrder.Lines.size());
  fProductItem.assign(fPurchaseOrder.Lines.size(), nullptr);

  // One entry per line, all added before the list sees the model.
  fItems = new QStandardItemModel(this);
  QList<QStandardItem *> entries;
  entries.reserve(count);
  for (const TWebPurchaseOrderLine &line : fPurchaseOrder.Lines) {
    auto *entry = new QStandardItem(QString::number(line.PLUCode));
    entry->setEditable(false);
    entries.append(entry);
  }
  if (!entries.isEmpty())
    fItems->appendColumn(entries);

  // Every row is as high as a card.
  const int rowHeight = count > 0 ? ProductItem(0)->Layout()->height() : 0;
  ui->ListBox->setItemDelegate(new TProductItemDelegate(
    ui->ListBox, [this](int row) { return ProductItem(row); }, rowHeight));
  ui->ListBox->setModel(fItems);
  connect(ui->ListBox->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TSelectProductForm::ListBoxChange);
  ListBoxChange();
}

void TSelectProductForm::FormDestroy()
{
  // The cards and the entries are children of this card and go with it.
  fProductItem.clear();
}

QListView *TSelectProductForm::ListBox() const
{
  return ui->ListBox;
}

QPushButton *TSelectProductForm::SelectButton() const
{
  return ui->SelectButton;
}

QPushButton *TSelectProductForm::CancelButton() const
{
  return ui->CancelButton;
}

TProductItemForm *TSelectProductForm::ProductItem(int row)
{
  if (row < 0 || row >= static_cast<int>(fProductItem.size()))
    return nullptr;
  TProductItemForm *&card = fProductItem[static_cast<size_t>(row)];
  if (!card) {
    card = new TProductItemForm(this, &fPurchaseOrder.Lines[static_cast<size_t>(row)]);
    card->SetFilled(row == SelectedRow());
  }
  return card;
}

int TSelectProductForm::ProductItemsBuilt() const
{
  int built = 0;
  for (const TProductItemForm *card : fProductItem)
    built += card != nullptr;
  return built;
}

int TSelectProductForm::SelectedRow() const
{
  const QItemSelectionModel *selection = ui->ListBox->selectionModel();
  if (!selection)
    return -1;
  const QModelIndexList rows = selection->selectedRows();
  return rows.isEmpty() ? -1 : rows.first().row();
}

void TSelectProductForm::ListBoxChange()
{
  const int selected = SelectedRow();
  ui->SelectButton->setEnabled(selected >= 0);
  for (size_t row = 0; row < fProductItem.size(); ++row)
    if (TProductItemForm *card = fProductItem[row])
      card->SetFilled(static_cast<int>(row) == selected);
  ui->ListBox->viewport()->update();
}

void TSelectProductForm::SelectButtonClick()
{
  TProductItemForm *card = ProductItem(SelectedRow());
  if (!card)
    return;
  Bus().Post<IPurchaseOrderLineEvent>(std::make_shared<TPurchaseOrderLineEvent>(this, card->Line()));
}

void TSelectProductForm::CancelButtonClick()
{
  Bus().Post<IFinishedEvent>(std::make_shared<TFinishedEvent>(this));
}
