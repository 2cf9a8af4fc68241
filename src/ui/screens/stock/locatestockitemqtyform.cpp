#include "locatestockitemqtyform.h"

#include "shell/regional.h"
#include "ui_locatestockitemqtyform.h"
#include "web/iwebmobileclient.h"
#include "web/webproduct.h"

TLocateStockItemQtyForm::TLocateStockItemQtyForm(QWidget *owner, TEventPtr<IProductEvent> productEvent,
                                                 const QString &location, TInFunc inFunc)
  : TQuantityCardForm(owner)
  , ui(std::make_unique<Ui::TLocateStockItemQtyForm>())
  , fProductEvent(std::move(productEvent))
  , fLocation(location)
  , fInFunc(std::move(inFunc))
{
  ui->setupUi(this);
  setWindowTitle(QString());
  CreateLayers(ui->SubLayout);
  CreateQuantityCard(ui->QuantityEdit, TProductCodes(fProductEvent->Value()));
}

TLocateStockItemQtyForm::~TLocateStockItemQtyForm()
{
  FormDestroy();
}

TBooking::TRequest TLocateStockItemQtyForm::Booking(TCurrency quantity)
{
  const TWebProduct &product = fProductEvent->Value();
  const qint32 pluCode = product.PLUCode;
  const QString what =
    TRegional::Number(quantity) + QStringLiteral(" \u00D7 ") + product.StockCode + u' ' + product.Descr_1;
  using TFigures = TBookingRecord::TStockLocation;
  return {
    TFigures{pluCode, fLocation, quantity},
    [pluCode, location = fLocation, inFunc = fInFunc, quantity](IWebMobileClient &client, TBookingRecord &record) {
      // The direction chosen when the booking starts, not when the card opened.
      const TCurrency booked = inFunc() ? quantity : -quantity;
      record.UpdateFigures<TFigures>([&](TFigures &figures) { figures.Quantity = booked; });
      client.PutStockLocation(pluCode, booked, location);
    },
    [what, location = fLocation, quantity](const TBookingRecord &record) {
      const bool in = std::get<TFigures>(record.Figures()).Quantity == quantity;
      return QStringLiteral("Booked ") + what + (in ? QStringLiteral(" IN to ") : QStringLiteral(" OUT of ")) +
        location;
    }};
}
