#include "productinfoform.h"

#include "shell/regional.h"
#include "settings/config.h"
#include "ui_productinfoform.h"
#include "scan/gs1result.h"
#include "web/webproduct.h"

#include <QDate>
#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>

#include <utility>

namespace {

QDate gToday;  // null: the real date

// The dates that run out: best before (15), sell by (16), use by or expiry
// (17). A production, packaging or due date is in the past by nature.
bool RunsOut(const TGs1Element &element)
{
  return element.AI == u"15" || element.AI == u"16" || element.AI == u"17";
}

// One line of what the label said.
struct TLabelLine
{
  QString Text;
  bool Past = false;  // a date that has run out
};

// A value as the card shows it: a date in the regional short form (marked
// when it has run out), a count or measure exactly with as many decimals as
// the label gives, anything else as it stood.
TLabelLine Shown(const QString &caption, const TGs1Element &element, const QDate &today)
{
  TLabelLine line;
  if (element.Date) {
    line.Text = caption + QStringLiteral(": ") + TRegional::Locale().toString(*element.Date, QLocale::ShortFormat);
    line.Past = RunsOut(element) && *element.Date < today;
    if (line.Past)
      line.Text += QStringLiteral(" (Past)");
  } else if (!element.Decimal.isEmpty()) {
    line.Text =
      caption + QStringLiteral(": ") + QString(element.Decimal).replace(u'.', TRegional::Locale().decimalPoint());
  } else {
    line.Text = caption + QStringLiteral(": ") + element.Value;
  }
  return line;
}

// What the label said, a line per value: the ones the shop uses under their
// own captions first, then every other element under GS1's data title (the
// product's own number is the card itself).
QList<TLabelLine> LabelLines(const TGs1Result &label, const QDate &today)
{
  QList<TLabelLine> lines;
  QList<const TGs1Element *> shown;
  const auto line = [&](const char *ai, const QString &caption) {
    const TGs1Element *element = label.Find(QString::fromLatin1(ai));
    if (!element)
      return;
    lines << Shown(caption, *element, today);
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
    lines << Shown(element.Title, element, today);
  }
  return lines;
}

}  // namespace

QDate TProductInfoForm::SetToday(const QDate &today)
{
  return std::exchange(gToday, today);
}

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
    auto *lines = new QVBoxLayout(ui->ScanLabelBox);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    for (const TLabelLine &line : LabelLines(*scanLabel, gToday.isNull() ? QDate::currentDate() : gToday)) {
      auto *label = new QLabel(line.Text, ui->ScanLabelBox);
      label->setTextFormat(Qt::PlainText);
      label->setStyleSheet(QStringLiteral("font-size: 14px;"));
      // The warning look of the style sheet: a date that has run out. The
      // label is as wide as its text, so the look marks the line only; a
      // line longer than the card wraps.
      label->setProperty("warning", line.Past);
      label->ensurePolished();
      const QMargins margins = label->contentsMargins();
      const bool wrap = label->fontMetrics().horizontalAdvance(line.Text) + margins.left() + margins.right() >
        ui->ScanLabelBox->width();
      label->setWordWrap(wrap);
      if (!wrap)
        label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
      lines->addWidget(label);
      fScanLabelLines << label;
    }
    lines->addStretch();
    ui->ScanLabelBox->setVisible(!fScanLabelLines.isEmpty());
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
QWidget *TProductInfoForm::ScanLabelBox() const
{
  return ui->ScanLabelBox;
}
QList<QLabel *> TProductInfoForm::ScanLabelLines() const
{
  return fScanLabelLines;
}
