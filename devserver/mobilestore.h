#pragma once

#include "web/webrecords.h"

#include <optional>
#include <string>
#include <vector>

class TDatabase;

// The business rules of the mobile interface over the database. Reads return
// the core's wire records; every change is one transaction and refusals are
// thrown as EApiError (nothing of a refused change is written).
class TMobileStore
{
public:
  // Outcome of a pick, reported in the reply's "Result" object.
  struct TPickResult
  {
    int Code = 0;  // 0 = recorded; see the Pick* constants
    std::string Message;
  };
  static constexpr int kPickUnknownList = 1;
  static constexpr int kPickNotOnList = 2;
  static constexpr int kPickUnknownLocation = 3;
  static constexpr int kPickBelowZero = 4;

  explicit TMobileStore(TDatabase &db) : fDb(db) {}

  // A product by barcode, then stock code, then PLU code. A 12-digit code that
  // matches no barcode is also tried with a leading zero (UPC-A read as EAN-13).
  std::optional<TWebProduct> FindProduct(const std::string &code, bool stock, bool barcodes, bool reorderCodes);

  // Adds qty to the user's scanner list entry for the product; returns the new
  // total. Refuses an unknown product (404) and a total below zero (409).
  TWebScanItem AddScannerItem(const std::string &user, qint32 plu, TCurrency qty);
  std::vector<std::pair<qint32, TWebScanItem>> ScannerList(const std::string &user);

  std::optional<TWebPurchaseOrder> FindPurchaseOrder(qint32 no, bool lines);
  // Sets the line's DELIVERY (packs on the delivery in progress).
  TWebPurchaseOrderLine SetDelivery(qint32 no, qint32 count, TCurrency delivery);

  // Adds a barcode to a product. The same barcode on the same product is
  // accepted again; on another product it is refused (409).
  TWebBarcode AddBarcode(const TWebBarcode &barcode);

  std::optional<TWebPickingList> FindPickingList(qint32 no, bool lines);
  TPickResult Pick(qint32 no, qint32 plu, TCurrency picked, const std::string &location);

  // Adds each item's signed quantity at its location, all or nothing. Returns
  // the resulting quantities.
  std::vector<TWebStockLocation> BookStockLocations(const std::vector<TWebStockLocation> &items);
  std::vector<TWebStockLocation> StockLocations(qint32 plu);

  std::optional<TWebLabelPrint> FindLabelPrint(const std::string &user, qint32 plu);
  std::vector<TWebLabelPrint> LabelPrints(const std::string &user);
  // Adds the request's Quantity to the labels queued for the user and
  // product; a non-zero Price replaces the queued price. A total of zero
  // removes the entry; below zero is refused (409). Returns the queued entry.
  TWebLabelPrint AddLabelPrint(const std::string &user, const TWebLabelPrint &request);
  // Returns how many entries were removed.
  int DeleteLabelPrints(const std::string &user);

private:
  bool ProductExists(qint32 plu);
  bool LocationExists(const std::string &location);

  TDatabase &fDb;
};
