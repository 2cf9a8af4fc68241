#include "productinfoform.h"

#include "shell/regional.h"
#include "settings/config.h"
#include "ui_productinfoform.h"
#include "scan/gs1result.h"
#include "web/webproduct.h"

#include <QDate>
#include <QStringList>

namespace {

// A value as the card shows it: a date in the regional short form (marked
// when past), a count or measure exactly with as many decimals as the label
// gives, anything else as it stood.
QString ShownValue(const TGs1Element &element, const QDate &today)
{
  if (element.Date) {
    QString value = TRegional::Locale().toString(*element.Date, QLocale::ShortFormat);
    if (*element.Date < today)
      value += QStringLiteral(" (Past)");
    return value;
  }
  if (!element.Decimal.isEmpty())
    return QString(element.Decimal).replace(u'.', TRegional::Locale().decimalPoint());
  return element.Value;
}

// What the label said, a line per value: the ones the shop uses under their
// own captions first, then every other element under GS1's data title (the
// product's own number is the card itself).
QString ScanLabelText(const TGs1Result &label, const QDate &today)
{
  QStringList lines;
  QList<const TGs1Element *> shown;
  const auto line = [&](const char *ai, const QString &caption) {
    const TGs1Element *element = label.Find(QString::fromLatin1(ai));
    if (!element)
      return;
    lines << caption + QStringLiteral(": ") + ShownValue(*element, today);
    shown << element;
  };
  line("10", QStringLiteral("Lot"));
  line("21", QStringLiteral("Serial"));
  line("11", QStringLiteral("Production Date"));
  line("15", QStringLiteral("Best Before"));
  line("17", QStringLiteral("Expiry"));
  line("310", QStringLiteral("Net Weight kg"));
  line("37", QStringLiteral("Count"));
  line("30", QStringLiteral("Count"));
  for (const TGs1Element &element : label.Elements) {
    if (shown.contains(&element) || element.AI == u"01" || element.AI == u"02" || element.AI == u"03")
      continue;
    lines << element.Title + QStringLiteral(": ") + ShownValue(element, today);
  }
  return lines.join(u'\n');
}

}  // namespace

TProductInfoForm::TProductInfoForm(QWidget *owner, const TWebProduct &product, const TGs1Result *scanLabel)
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
  if (scanLabel) {
    ui->ScanLabelLabel->setText(ScanLabelText(*scanLabel, QDate::currentDate()));
    ui->ScanLabelLabel->setVisible(!ui->ScanLabelLabel->text().isEmpty());
  }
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
QLabel *TProductInfoForm::ScanLabelLabel() const
{
  return ui->ScanLabelLabel;
}
