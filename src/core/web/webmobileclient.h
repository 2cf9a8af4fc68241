#pragma once

#include "iwebmobileclient.h"
#include "webclient.h"

// The mobile operations on top of TWebClient. Created by the request runner
// from the settings (server address, user name, password) and shared as
// std::shared_ptr<IWebMobileClient>.
class TWebMobileClient : public TWebClient, public IWebMobileClient
{
public:
  TWebMobileClient(const QString &ServerAddress, const QString &ServerUsername, const QString &ServerPassword,
                   const TWebClientTimeouts &DefaultTimeouts = TWebClientTimeouts{});

  std::unique_ptr<TWebProduct> GetProduct(const QString &Code) override;
  void PutScannerLink(const QString &UserCode, const QString &PLUCode, const TWebScanItem &Item) override;
  void DeliverPurchaseOrderLine(qint32 PurchOrdNo, const TWebPurchaseOrderLine &Line, TCurrency Delivery) override;
  void PostBarcode(const QString &Barcode, qint32 PLUCode) override;
  std::unique_ptr<TWebPurchaseOrder> GetPurchaseOrder(qint32 PurchOrdNo) override;
  std::unique_ptr<TWebPickingList> GetPickingList(qint32 PickNo) override;
  void DeliverPickingListLine(qint32 PickNo, qint32 PLUCode, TCurrency Picked, const QString &Location) override;
  void PutStockLocation(qint32 PLUCode, TCurrency Quantity, const QString &Location) override;
  void PostLabelPrint(const QString &UserCode, qint32 PLUCode, qint32 Quantity, TCurrency Price) override;
  void DeleteLabelPrints(const QString &UserCode) override;
  std::unique_ptr<TWebLabelPrint> GetLabelPrint(const QString &UserCode, qint32 PLUCode) override;

  // A text made safe to stand as one path segment: "/" and "%" are escaped
  // (so a code cannot add segments or smuggle escapes), and a segment of
  // dots only is escaped whole (so it cannot climb out of its place).
  static QString PathSegment(const QString &Text);
};
