#include "scannerlinkitemform.h"

#include "screens/productinfoform.h"
#include "settings/config.h"
#include "shell/regional.h"
#include "ui_scannerlinkitemform.h"
#include "web/iwebmobileclient.h"
#include "web/webproduct.h"
#include "web/webscanitem.h"

TScannerLinkItemForm::TScannerLinkItemForm(QWidget *owner, const TWebProduct &product)
  : TQuantityCardForm(owner)
  , ui(std::make_unique<Ui::TScannerLinkItemForm>())
  , fPLUCode(product.PLUCode)
  , fProductName(product.StockCode + u' ' + product.Descr_1)
{
  ui->setupUi(this);
  setWindowTitle(QString());
  CreateLayers(ui->SubLayout);
  fLayers->Add(new TProductInfoForm(this, product));
  CreateQuantityCard(ui->QuantityEdit, TProductCodes(product));
}

TScannerLinkItemForm::~TScannerLinkItemForm()
{
  FormDestroy();
}

TBooking::TRequest TScannerLinkItemForm::Booking(TCurrency quantity)
{
  const qint32 pluCode = fPLUCode;
  const QString done = TRegional::Number(quantity) + QStringLiteral(" \u00D7 ") + fProductName +
    QStringLiteral(" added to the scanner list");
  using TFigures = TBookingRecord::TScannerList;
  return {TFigures{QString(), pluCode, quantity},
          [pluCode, quantity](IWebMobileClient &client, TBookingRecord &record) {
            const QString userCode = Config().UserCode();
            record.UpdateFigures<TFigures>([&](TFigures &figures) { figures.UserCode = userCode; });
            TWebScanItem item;
            item.Qty = quantity;
            client.PutScannerLink(userCode, QString::number(pluCode), item);
          },
          [done](const TBookingRecord &) { return done; }};
}
