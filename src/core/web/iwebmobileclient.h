#pragma once

#include "iwebclient.h"
#include "values/currency.h"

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
  virtual std::unique_ptr<TWebProduct> GetProduct(const QString &code) = 0;
  // PUT /scannerlink/<UserCode>/<PLUCode> with Item.
  virtual void PutScannerLink(const QString &userCode, const QString &pluCode, const TWebScanItem &item) = 0;
  // PUT /purchaseorder/<PurchOrdNo>/<Line.Count> with {"Delivery": Delivery}.
  virtual void DeliverPurchaseOrderLine(qint32 purchOrdNo, const TWebPurchaseOrderLine &line, TCurrency delivery) = 0;
  // POST /barcode with a TWebBarcode (Qty and Price 0).
  virtual void PostBarcode(const QString &barcode, qint32 pluCode) = 0;
  // GET /purchaseorder/<PurchOrdNo>?embed=line
  virtual std::unique_ptr<TWebPurchaseOrder> GetPurchaseOrder(qint32 purchOrdNo) = 0;
  // GET /picking/<PickNo>?embed=line; the list is the reply member
  // "Response". nullptr also when the reply is not JSON or has no "Response".
  virtual std::unique_ptr<TWebPickingList> GetPickingList(qint32 pickNo) = 0;
  // PUT /picking/<PickNo>/<PLUCode> with {"Picked", "Location"}. The reply's
  // "Result" must carry "Code" 0; another code raises an error whose message
  // is the server's "Message".
  virtual void DeliverPickingListLine(qint32 pickNo, qint32 pluCode, TCurrency picked, const QString &location) = 0;
  // PUT /stocklocation with [{"Location", "PLUCode", "Quantity"}].
  virtual void PutStockLocation(qint32 pluCode, TCurrency quantity, const QString &location) = 0;
  // POST /api/labelprinting/<UserCode>/<PLUCode> with a TWebLabelPrint.
  virtual void PostLabelPrint(const QString &userCode, qint32 pluCode, qint32 quantity, TCurrency price) = 0;
  // DELETE /api/labelprinting/<UserCode>
  virtual void DeleteLabelPrints(const QString &userCode) = 0;
  // GET /api/labelprinting/<UserCode>/<PLUCode>
  virtual std::unique_ptr<TWebLabelPrint> GetLabelPrint(const QString &userCode, qint32 pluCode) = 0;
};
