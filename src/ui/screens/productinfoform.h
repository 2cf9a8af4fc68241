#pragma once

#include "shell/screen.h"

#include <QList>

#include <memory>

namespace Ui {
class TProductInfoForm;
}
class QDate;
class QLabel;
class TWebProduct;
struct TGs1Result;

// The product card: stock code, the two description lines, the branch's cost
// price, the retail and web prices and the branch's stock level.
//
// The constructor copies everything it shows from the product (which need
// stay valid for the call only) and reads the branch code from the settings
// at that moment; the card keeps no reference to the product and has no
// state besides its labels, no handlers and no subscriptions. The caller
// pushes it on its own stack; `owner` (the screen or card that shows it)
// owns it.
//
// Money is shown in the regional currency format, the stock level in the
// shortest general form (TRegional). The branch's figures come from the first
// stock row whose branch code equals the configured one exactly; without one
// they are 0.
//
// With the GS1 label of the scan (Product Lookup), the card shows below its
// figures what the label said, a line each: lot, serial, production, best
// before and expiry dates, net weight and count, then every other element.
// A best-before, sell-by or use-by date before today is marked "(Past)" and
// shown in the style sheet's warning look (dynamic property "warning").
class TProductInfoForm : public TScreen
{
  Q_OBJECT

public:
  TProductInfoForm(QWidget *owner, const TWebProduct &product, const TGs1Result *scanLabel = nullptr);
  ~TProductInfoForm() override;

  QLabel *StockCodeLabel() const;
  QLabel *Descr1Label() const;
  QLabel *Descr2Label() const;
  QLabel *CostPriceLabel() const;
  QLabel *RetailPriceLabel() const;
  QLabel *WebPriceLabel() const;
  QLabel *StockLevelLabel() const;
  // What the scanned label said, a label per line (none without a label).
  QWidget *ScanLabelBox() const;
  QList<QLabel *> ScanLabelLines() const;

  // The day cards take as today (a null date: the real one), for tests.
  // Returns the previous value.
  static QDate SetToday(const QDate &today);

private:
  std::unique_ptr<Ui::TProductInfoForm> ui;
  QList<QLabel *> fScanLabelLines;  // children of the box
};
