#include "productinfoform.h"

#include "screens/regional.h"
#include "settings/config.h"
#include "ui_productinfoform.h"
#include "web/webproduct.h"

TProductInfoForm::TProductInfoForm(QWidget *owner, const TWebProduct &product)
  : TScreen(owner)
  , ui(std::make_unique<Ui::TProductInfoForm>())
{
  ui->setupUi(this);
  setWindowTitle(QString());  // a card has no caption of its own

  const QString branchCode = Config().BranchCode();
  ui->StockCodeLabel->setText(product.StockCode);
  ui->Descr1Label->setText(product.Descr_1);
  ui->Descr2Label->setText(product.Descr_2);
  ui->CostPriceLabel->setText(TRegional::Currency(product.BranchCostPrice(branchCode)));
  ui->RetailPriceLabel->setText(TRegional::Currency(product.SellPrice));
  ui->StockLevelLabel->setText(TRegional::Number(product.BranchStockLevel(branchCode)));
  ui->WebPriceLabel->setText(TRegional::Currency(product.WebPrice));
}

TProductInfoForm::~TProductInfoForm() = default;

QLabel *TProductInfoForm::StockCodeLabel() const
{
  return ui->StockCodeLabel;
}
QLabel *TProductInfoForm::Descr1Label() const
{
  return ui->Descr1Label;
}
QLabel *TProductInfoForm::Descr2Label() const
{
  return ui->Descr2Label;
}
QLabel *TProductInfoForm::CostPriceLabel() const
{
  return ui->CostPriceLabel;
}
QLabel *TProductInfoForm::RetailPriceLabel() const
{
  return ui->RetailPriceLabel;
}
QLabel *TProductInfoForm::WebPriceLabel() const
{
  return ui->WebPriceLabel;
}
QLabel *TProductInfoForm::StockLevelLabel() const
{
  return ui->StockLevelLabel;
}
