#pragma once

#include <httplib.h>

#include <cstddef>
#include <functional>

class TAuthenticator;
class TMobileStore;

// The HTTP side of the mobile interface: maps each path and verb to the store,
// checks authentication first, and turns refusals into JSON error replies.
class TMobileRoutes
{
public:
  TMobileRoutes(TMobileStore &store, const TAuthenticator &auth, std::size_t maxRequestSize);

  // Registers every endpoint, the error and exception handlers on the server.
  void Register(httplib::Server &server);

private:
  using THandler = std::function<void(const httplib::Request &, httplib::Response &)>;

  // Wraps a handler: authentication, then the handler, with every refusal
  // and failure answered as a JSON error.
  THandler Guarded(THandler handler) const;
  static void Answer(httplib::Response &res, const THandler &handler, const httplib::Request &req);

  void SystemInfo(const httplib::Request &req, httplib::Response &res) const;
  void Token(const httplib::Request &req, httplib::Response &res) const;
  void GetProduct(const httplib::Request &req, httplib::Response &res) const;
  void PutScannerLink(const httplib::Request &req, httplib::Response &res) const;
  void GetScannerLink(const httplib::Request &req, httplib::Response &res) const;
  void GetPurchaseOrder(const httplib::Request &req, httplib::Response &res) const;
  void PutPurchaseOrderLine(const httplib::Request &req, httplib::Response &res) const;
  void PostBarcode(const httplib::Request &req, httplib::Response &res) const;
  void GetPickingList(const httplib::Request &req, httplib::Response &res) const;
  void PutPickingListLine(const httplib::Request &req, httplib::Response &res) const;
  void PutStockLocation(const httplib::Request &req, httplib::Response &res) const;
  void GetStockLocation(const httplib::Request &req, httplib::Response &res) const;
  void GetLabelPrints(const httplib::Request &req, httplib::Response &res) const;
  void GetLabelPrint(const httplib::Request &req, httplib::Response &res) const;
  void PostLabelPrint(const httplib::Request &req, httplib::Response &res) const;
  void DeleteLabelPrints(const httplib::Request &req, httplib::Response &res) const;

  TMobileStore &fStore;
  const TAuthenticator &fAuth;
  std::size_t fMaxRequestSize;
};
