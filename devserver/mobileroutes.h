#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class TAuthenticator;
class TMobileStore;
struct THttpRequest;
struct THttpResponse;

// The HTTP side of the mobile interface: maps each path and verb to the store,
// checks authentication first, and turns refusals into JSON error replies.
// Paths are matched by plain splitting at '/': a route's pattern names its
// fixed segments and "*" for a variable one (any non-empty segment), whose
// values the handler finds in THttpRequest::Matches.
class TMobileRoutes
{
public:
  TMobileRoutes(TMobileStore &store, const TAuthenticator &auth, std::size_t maxRequestSize);

  // Answers one complete request: its route, 404 for an unknown path, 405
  // (with Allow) for a known path with another method, 500 for a failure the
  // handler did not expect (logged on standard error).
  void Dispatch(THttpRequest &req, THttpResponse &res) const;

private:
  using THandler = void (TMobileRoutes::*)(const THttpRequest &, THttpResponse &) const;

  struct TRoute
  {
    std::string Method;
    std::vector<std::string> Pattern;
    THandler Handler;
    bool Open;  // no authentication check
  };
  static const std::vector<TRoute> &Routes();

  // The handler, with every refusal answered as a JSON error.
  void Answer(THandler handler, const THttpRequest &req, THttpResponse &res) const;

  void SystemInfo(const THttpRequest &req, THttpResponse &res) const;
  void Token(const THttpRequest &req, THttpResponse &res) const;
  void GetProduct(const THttpRequest &req, THttpResponse &res) const;
  void PutScannerLink(const THttpRequest &req, THttpResponse &res) const;
  void GetScannerLink(const THttpRequest &req, THttpResponse &res) const;
  void GetPurchaseOrder(const THttpRequest &req, THttpResponse &res) const;
  void PutPurchaseOrderLine(const THttpRequest &req, THttpResponse &res) const;
  void PostBarcode(const THttpRequest &req, THttpResponse &res) const;
  void GetPickingList(const THttpRequest &req, THttpResponse &res) const;
  void PutPickingListLine(const THttpRequest &req, THttpResponse &res) const;
  void PutStockLocation(const THttpRequest &req, THttpResponse &res) const;
  void GetStockLocation(const THttpRequest &req, THttpResponse &res) const;
  void GetLabelPrints(const THttpRequest &req, THttpResponse &res) const;
  void GetLabelPrint(const THttpRequest &req, THttpResponse &res) const;
  void PostLabelPrint(const THttpRequest &req, THttpResponse &res) const;
  void DeleteLabelPrints(const THttpRequest &req, THttpResponse &res) const;

  TMobileStore &fStore;
  const TAuthenticator &fAuth;
  std::size_t fMaxRequestSize;
};
