#pragma once

#include "shell/screen.h"

#include <memory>

namespace Ui {
class TProductInfoForm;
}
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
// figures what the label said: lot, serial, production, best before and
// expiry dates (those already past marked "Past"), net weight and count.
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
  QLabel *ScanLabelLabel() const;

private:
  std::unique_ptr<Ui::TProductInfoForm> ui;
};
