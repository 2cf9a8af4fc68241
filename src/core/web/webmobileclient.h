#pragma once

#include "iwebmobileclient.h"
#include "webclient.h"

// The mobile operations on top of TWebClient. Created by the request runner
// from the settings (server address, user name, password) and shared as
// std::shared_ptr<IWebMobileClient>.
class TWebMobileClient : public TWebClient, public IWebMobileClient
{
public:
  TWebMobileClient(const QString &serverAddress, const QString &serverUsername, const QString &serverPassword,
                   const TWebClientTimeouts &defaultTimeouts = TWebClientTimeouts{});

  std::unique_ptr<TWebProduct> GetProduct(const QString &code) override;
  void PutScannerLink(const QString &userCode, const QString &pluCode, const TWebScanItem &item) override;
  void DeliverPurchaseOrderLine(qint32 purchOrdNo, const TWebPurchaseOrderLine &line, TCurrency delivery) override;
  void PostBarcode(const QString &barcode, qint32 pluCode) override;
  std::unique_ptr<TWebPurchaseOrder> GetPurchaseOrder(qint32 purchOrdNo) override;
  std::unique_ptr<TWebPickingList> GetPickingList(qint32 pickNo) override;
  void DeliverPickingListLine(qint32 pickNo, qint32 pluCode, TCurrency picked, const QString &location) override;
  void PutStockLocation(qint32 pluCode, TCurrency quantity, const QString &location) override;
  void PostLabelPrint(const QString &userCode, qint32 pluCode, qint32 quantity, TCurrency price) override;
  void DeleteLabelPrints(const QString &userCode) override;
  std::unique_ptr<TWebLabelPrint> GetLabelPrint(const QString &userCode, qint32 pluCode) override;

  // A text made safe to stand as one path segment: "/" and "%" are escaped
  // (so a code cannot add segments or smuggle escapes), and a segment of
  // dots only is escaped whole (so it cannot climb out of its place).
  static QString PathSegment(const QString &text);
};
