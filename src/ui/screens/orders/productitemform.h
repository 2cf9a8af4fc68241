#pragma once

#include <QPixmap>
#include <QWidget>

#include <memory>

namespace Ui {
class TProductItemForm;
}
class QLabel;
class TWebPurchaseOrderLine;

// The card of one purchase order line in the line selection list: the line's
// PLU code and its two description lines in a framed box, filled with a
// gradient while the line is selected.
//
// The card is never shown as a widget of its own: the list paints a picture
// of its content (`Layout`) into the line's row (TProductItemDelegate). It
// refers to its line without owning it (the order's event keeps the order
// alive).
class TProductItemForm : public QWidget
{
  Q_OBJECT

public:
  TProductItemForm(QWidget *owner, TWebPurchaseOrderLine *line);
  ~TProductItemForm() override;

  TWebPurchaseOrderLine *Line() const { return fLine; }

  // The card's content, the widget that is painted into the list.
  QWidget *Layout() const;
  QLabel *StockCodeLabel() const;
  QLabel *Descr1Label() const;
  QLabel *Descr2Label() const;

  // The gradient fill of the selected line; no fill otherwise.
  void SetFilled(bool value);
  bool Filled() const { return fFilled; }

  // The content drawn at the given size (in device-independent pixels) and
  // pixel ratio; kept until the size, the ratio or the fill changes.
  const QPixmap &Picture(const QSize &size, qreal devicePixelRatio);

private:
  void FormCreate();

  std::unique_ptr<Ui::TProductItemForm> ui;
  TWebPurchaseOrderLine *fLine;
  bool fFilled = false;
  QPixmap fPicture;
};
