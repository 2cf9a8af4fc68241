#pragma once

#include "shell/screen.h"

#include <memory>
#include <vector>

namespace Ui {
class TSelectProductForm;
}
class QListView;
class QPushButton;
class QStandardItem;
class QStandardItemModel;
class TProductItemForm;
class TWebPurchaseOrder;

// The line selection card: the lines of a purchase order as a list of line
// cards (TProductItemForm), with Select and Cancel below.
//
// Select is enabled exactly while a line is selected; the selected line's card
// is filled, every other card is not. Select posts an
// IPurchaseOrderLineEvent with the chosen line, Cancel an IFinishedEvent, both
// with this card as sender. The card subscribes to nothing.
//
// The list stays quick for long orders: one light list entry per line, and a
// line's card is built only when its row is first painted or selected
// (ProductItem), so opening the card for an order of a thousand lines builds
// only the few cards in view.
//
// The order is not owned: the product scan screen that shows this card keeps
// it alive through the order's event.
class TSelectProductForm : public TScreen
{
  Q_OBJECT

public:
  TSelectProductForm(QWidget *owner, TWebPurchaseOrder &purchaseOrder);
  ~TSelectProductForm() override;

  QListView *ListBox() const;
  QPushButton *SelectButton() const;
  QPushButton *CancelButton() const;

  // The card of line `row` (in line order), built on first use; null for a
  // row that does not exist.
  TProductItemForm *ProductItem(int row);
  // How many cards have been built so far.
  int ProductItemsBuilt() const;

  // Form handlers.
  void ListBoxChange();
  void SelectButtonClick();
  void CancelButtonClick();

private:
  void FormCreate();
  void FormDestroy();
  int SelectedRow() const;

  std::unique_ptr<Ui::TSelectProductForm> ui;
  TWebPurchaseOrder &fPurchaseOrder;
  std::vector<TProductItemForm *> fProductItem;  // per line; null until built
  QStandardItemModel *fItems = nullptr;          // the list entries, one per line
};
