/*
 * Builds a hidden card from one order line and turns its content into a cached pixmap. The labels
 * are filled once, during construction, so later changes to the line do not reach them. Picture
 * redraws only when the cache does not match the request, and SetFilled empties the cache when the
 * fill changes.
 */
#include "productitemform.h"
#include "ui_productitemform.h"

#include "web/webpurchaseorderline.h"

#include <QLayout>

namespace {

// Outline in white smoke, corner radius 4; the fill runs from the bottom edge
// (white) through black to the top edge (white).
const QString kPlain =
  QStringLiteral("#Rectangle1 { background: transparent; border: 1px solid #F5F5F5; border-radius: 4px; }");
const QString kFilled =
  QStringLiteral("#Rectangle1 { border: 1px solid #F5F5F5; border-radius: 4px; "
                 "background: qlineargradient(x1:0, y1:1, x2:0, y2:0, stop:0 #FFFFFF, stop:0.14906832575798 #000000, "
                 "stop:0.807453393936157 #000000, stop:1 #FFFFFF); }");

}  // namespace

TProductItemForm::TProductItemForm(QWidget *owner, TWebPurchaseOrderLine *line)
  : QWidget(owner)
  , ui(std::make_unique<Ui::TProductItemForm>())
  , fLine(line)
{
  setAttribute(Qt::WA_DontShowOnScreen);
  hide();
  ui->setupUi(this);
  FormCreate();
}

TProductItemForm::~TProductItemForm() = default;

void TProductItemForm::FormCreate()
{
  // Matches the initial fFilled, because SetFilled(false) returns early on a fresh card.
  ui->Rectangle1->setStyleSheet(kPlain);
  ui->StockCodeLabel->setText(QString::number(fLine->PLUCode));
  ui->Descr1Label->setText(fLine->Descr1);
  ui->Descr2Label->setText(fLine->Descr2);
}

QWidget *TProductItemForm::Layout() const
{
  return ui->Layout;
}

QLabel *TProductItemForm::StockCodeLabel() const
{
  return ui->StockCodeLabel;
}

QLabel *TProductItemForm::Descr1Label() const
{
  return ui->Descr1Label;
}

QLabel *TProductItemForm::Descr2Label() const
{
  return ui->Descr2Label;
}

void TProductItemForm::SetFilled(bool value)
{
  if (value == fFilled)
    return;
  fFilled = value;
  ui->Rectangle1->setStyleSheet(value ? kFilled : kPlain);
  fPicture = QPixmap();
}

const QPixmap &TProductItemForm::Picture(const QSize &size, qreal devicePixelRatio)
{
  // Rounding absorbs fractional ratios: width 101 at ratio 1.5 gives 152 pixels, which reads back
  // as 101.33 and still matches 101.
  if (fPicture.isNull() || fPicture.deviceIndependentSize().toSize() != size ||
      fPicture.devicePixelRatio() != devicePixelRatio) {
    ui->Layout->resize(size);
    // The card is never shown, so its children are placed here, before they are drawn at the new
    // size.
    if (QLayout *layout = ui->Layout->layout())
      layout->activate();
    fPicture = QPixmap(size * devicePixelRatio);
    fPicture.setDevicePixelRatio(devicePixelRatio);
    fPicture.fill(Qt::transparent);
    // DrawChildren alone leaves out the content widget's own background, so the transparent fill
    // remains around the frame.
    ui->Layout->render(&fPicture, QPoint(), QRegion(), QWidget::DrawChildren);
  }
  return fPicture;
}
