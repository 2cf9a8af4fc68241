#pragma once

#include "iwebclient.h"
#include "web/currency.h"

#include <QString>
#include <QtGlobal>

#include <memory>

class TWebLabelPrint;
class TWebPickingList;
class TWebProduct;
class TWebPurchaseOrder;
class TWebPurchaseOrderLine;
class TWebScanItem;

// The server's mobile interface: one operation per thing a task screen reads
// or records. Every operation blocks until its exchange is over and is meant
// for background jobs only (never the UI thread), one caller at a time.
//
// Fetches return a new record owned by the caller, or nullptr when the server
// does not know the item (404). Recording operations return nothing and raise
// on failure, 404 included (EHTTPNotFoundException). Any other status but 200
// raises EHTTPException; a reply that cannot be read raises the serializer's
// EJsonError; the engine's own failures raise EWebClientError.
//
// Texts that go into the path (user codes, product codes) are sent as one
// path segment each, whatever characters they hold.
class IWebMobileClient : public virtual IWebClient
{
public:
  // GET /product?code=<Code>&embed=stock,barcode,reordercode
  virtual std::unique_ptr<TWebProduct> GetProduct(const QString &Code) = 0;
  // PUT /scannerlink/<UserCode>/<PLUCode> with Item.
  virtual void PutScannerLink(const QString &UserCode, const QString &PLUCode, const TWebScanItem &Item) = 0;
  // PUT /purchaseorder/<PurchOrdNo>/<Line.Count> with {"Delivery": Delivery}.
  virtual void DeliverPurchaseOrderLine(qint32 PurchOrdNo, const TWebPurchaseOrderLine &Line, TCurrency Delivery) = 0;
  // POST /barcode with a TWebBarcode (Qty and Price 0).
  virtual void PostBarcode(const QString &Barcode, qint32 PLUCode) = 0;
  // GET /purchaseorder/<PurchOrdNo>?embed=line
  virtual std::unique_ptr<TWebPurchaseOrder> GetPurchaseOrder(qint32 PurchOrdNo) = 0;
  // GET /picking/<PickNo>?embed=line; the list is the reply member
  // "Response". nullptr also when the reply is not JSON or has no "Response".
  virtual std::unique_ptr<TWebPickingList> GetPickingList(qint32 PickNo) = 0;
  // PUT /picking/<PickNo>/<PLUCode> with {"Picked", "Location"}. The reply's
  // "Result" must carry "Code" 0; another code raises an error whose message
  // is the server's "Message".
  virtual void DeliverPickingListLine(qint32 PickNo, qint32 PLUCode, TCurrency Picked, const QString &Location) = 0;
  // PUT /stocklocation with [{"Location", "PLUCode", "Quantity"}].
  virtual void PutStockLocation(qint32 PLUCode, TCurrency Quantity, const QString &Location) = 0;
  // POST /api/labelprinting/<UserCode>/<PLUCode> with a TWebLabelPrint.
  virtual void PostLabelPrint(const QString &UserCode, qint32 PLUCode, qint32 Quantity, TCurrency Price) = 0;
  // DELETE /api/labelprinting/<UserCode>
  virtual void DeleteLabelPrints(const QString &UserCode) = 0;
  // GET /api/labelprinting/<UserCode>/<PLUCode>
  virtual std::unique_ptr<TWebLabelPrint> GetLabelPrint(const QString &UserCode, qint32 PLUCode) = 0;
};
