#include "mobileroutes.h"

#include "apierror.h"
#include "authenticator.h"
#include "jsonreply.h"
#include "mobilestore.h"
#include "requestbody.h"
#include "sqliteerror.h"

#include "web/earithmeticerror.h"
#include "web/econverterror.h"
#include "web/ejsonerror.h"
#include "web/webrecords.h"

#include <QDateTime>

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <regex>
#include <vector>

#ifndef TARNWICK_DEVSERVER_VERSION
#define TARNWICK_DEVSERVER_VERSION "0"
#endif

namespace {

constexpr std::size_t kMaxUserCode = 32;

// A decimal 32-bit integer from a path segment ("-5" included); 400 otherwise.
qint32 PathInt(const std::string &text, const char *what)
{
  qint32 value = 0;
  const char *end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end)
    throw TApiError::BadRequest(std::string(what) + " must be a whole number, not \"" + text + "\"");
  return value;
}

std::string UserCode(const std::string &text)
{
  if (text.empty() || text.size() > kMaxUserCode ||
      !std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= 0x20 && c != 0x7F; }))
    throw TApiError::BadRequest("A user code has 1 to 32 printable characters");
  return text;
}

// The names listed in the "embed" query parameter (comma separated, any case).
bool Embeds(const httplib::Request &req, const std::string &name)
{
  std::string list = req.get_param_value("embed");
  std::transform(list.begin(), list.end(), list.begin(), [](unsigned char c) { return std::tolower(c); });
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    std::string item = list.substr(start, comma - start);
    item.erase(0, item.find_first_not_of(' '));
    item.erase(item.find_last_not_of(' ') + 1);
    if (item == name)
      return true;
    start = comma + 1;
  }
  return false;
}

std::string Iso(std::int64_t secondsSinceEpoch)
{
  return QDateTime::fromSecsSinceEpoch(secondsSinceEpoch, Qt::UTC).toString(Qt::ISODate).toStdString();
}

struct TRoute
{
  std::regex Pattern;
  std::string Method;
};

const std::vector<TRoute> &KnownRoutes()
{
  static const std::vector<TRoute> routes = {
    {std::regex(R"(/api/system)"), "GET"},
    {std::regex(R"(/api/jwt)"), "GET"},
    {std::regex(R"(/product)"), "GET"},
    {std::regex(R"(/scannerlink/[^/]+/[^/]+)"), "PUT"},
    {std::regex(R"(/scannerlink/[^/]+)"), "GET"},
    {std::regex(R"(/purchaseorder/[^/]+)"), "GET"},
    {std::regex(R"(/purchaseorder/[^/]+/[^/]+)"), "PUT"},
    {std::regex(R"(/barcode)"), "POST"},
    {std::regex(R"(/picking/[^/]+)"), "GET"},
    {std::regex(R"(/picking/[^/]+/[^/]+)"), "PUT"},
    {std::regex(R"(/stocklocation)"), "GET, PUT"},
    {std::regex(R"(/api/labelprinting/[^/]+)"), "GET, DELETE"},
    {std::regex(R"(/api/labelprinting/[^/]+/[^/]+)"), "GET, POST"},
  };
  return routes;
}

}  // namespace

TMobileRoutes::TMobileRoutes(TMobileStore &store, const TAuthenticator &auth, std::size_t maxRequestSize)
  : fStore(store)
  , fAuth(auth)
  , fMaxRequestSize(maxRequestSize)
{}

void TMobileRoutes::Answer(httplib::Response &res, const THandler &handler, const httplib::Request &req)
{
  try {
    handler(req, res);
  } catch (const TApiError &e) {
    TJsonReply::Error(res, e.Status(), e.what());
  } catch (const EJsonError &e) {
    TJsonReply::Error(res, 400, e.what());
  } catch (const EConvertError &e) {
    TJsonReply::Error(res, 400, e.what());
  } catch (const EArithmeticError &e) {
    TJsonReply::Error(res, 422, e.what());
  } catch (const TSqliteError &e) {
    if (e.Code() == SQLITE_BUSY || e.Code() == SQLITE_LOCKED) {
      TJsonReply::Error(res, 503, "The database is busy; try again");
    } else {
      std::fprintf(stderr, "database error: %s\n", e.what());
      TJsonReply::Error(res, 500, "Database error");
    }
  }
}

TMobileRoutes::THandler TMobileRoutes::Guarded(THandler handler) const
{
  return [this, handler = std::move(handler)](const httplib::Request &req, httplib::Response &res) {
    const TAuthenticator::TOutcome outcome = fAuth.Check(req.get_header_value("Authorization"));
    if (!outcome.Allowed) {
      res.set_header("WWW-Authenticate", outcome.Challenge);
      TJsonReply::Error(res, 401, outcome.Message);
      return;
    }
    Answer(res, handler, req);
  };
}

void TMobileRoutes::Register(httplib::Server &server)
{
  using namespace std::placeholders;
  auto bind = [this](void (TMobileRoutes::*method)(const httplib::Request &, httplib::Response &) const) {
    return THandler([this, method](const httplib::Request &req, httplib::Response &res) { (this->*method)(req, res); });
  };

  // Open: clients read the authentication mode here before they log in.
  server.Get("/api/system", [this, bind](const httplib::Request &req, httplib::Response &res) {
    Answer(res, bind(&TMobileRoutes::SystemInfo), req);
  });
  // Checks Basic credentials itself.
  server.Get("/api/jwt", [this, bind](const httplib::Request &req, httplib::Response &res) {
    Answer(res, bind(&TMobileRoutes::Token), req);
  });

  server.Get("/product", Guarded(bind(&TMobileRoutes::GetProduct)));
  server.Put(R"(/scannerlink/([^/]+)/([^/]+))", Guarded(bind(&TMobileRoutes::PutScannerLink)));
  server.Get(R"(/scannerlink/([^/]+))", Guarded(bind(&TMobileRoutes::GetScannerLink)));
  server.Get(R"(/purchaseorder/([^/]+))", Guarded(bind(&TMobileRoutes::GetPurchaseOrder)));
  server.Put(R"(/purchaseorder/([^/]+)/([^/]+))", Guarded(bind(&TMobileRoutes::PutPurchaseOrderLine)));
  server.Post("/barcode", Guarded(bind(&TMobileRoutes::PostBarcode)));
  server.Get(R"(/picking/([^/]+))", Guarded(bind(&TMobileRoutes::GetPickingList)));
  server.Put(R"(/picking/([^/]+)/([^/]+))", Guarded(bind(&TMobileRoutes::PutPickingListLine)));
  server.Put("/stocklocation", Guarded(bind(&TMobileRoutes::PutStockLocation)));
  server.Get("/stocklocation", Guarded(bind(&TMobileRoutes::GetStockLocation)));
  server.Get(R"(/api/labelprinting/([^/]+))", Guarded(bind(&TMobileRoutes::GetLabelPrints)));
  server.Delete(R"(/api/labelprinting/([^/]+))", Guarded(bind(&TMobileRoutes::DeleteLabelPrints)));
  server.Get(R"(/api/labelprinting/([^/]+)/([^/]+))", Guarded(bind(&TMobileRoutes::GetLabelPrint)));
  server.Post(R"(/api/labelprinting/([^/]+)/([^/]+))", Guarded(bind(&TMobileRoutes::PostLabelPrint)));

  // Statuses that the library sets itself (no route, body too large, bad
  // request line) get the same JSON error body as the handlers' refusals.
  server.set_error_handler(
    httplib::Server::HandlerWithResponse([this](const httplib::Request &req, httplib::Response &res) {
      if (!res.body.empty())
        return httplib::Server::HandlerResponse::Unhandled;
      switch (res.status) {
      case 404:
        for (const TRoute &route : KnownRoutes())
          if (std::regex_match(req.path, route.Pattern)) {
            res.set_header("Allow", route.Method);
            TJsonReply::Error(res, 405, "Use " + route.Method + " on " + req.path);
            return httplib::Server::HandlerResponse::Handled;
          }
        TJsonReply::Error(res, 404, "There is no resource " + req.path);
        break;
      case 413:
        TJsonReply::Error(res, 413,
                          "The request is larger than MaxRequestSize (" + std::to_string(fMaxRequestSize) + " bytes)");
        break;
      default: TJsonReply::Error(res, res.status, TJsonReply::Reason(res.status)); break;
      }
      return httplib::Server::HandlerResponse::Handled;
    }));

  server.set_exception_handler([](const httplib::Request &req, httplib::Response &res, std::exception_ptr ep) {
    std::string what = "unknown exception";
    try {
      if (ep)
        std::rethrow_exception(ep);
    } catch (const std::exception &e) {
      what = e.what();
    } catch (...) {
    }
    std::fprintf(stderr, "internal error on %s %s: %s\n", req.method.c_str(), req.path.c_str(), what.c_str());
    TJsonReply::Error(res, 500, "Internal error");
  });
}

void TMobileRoutes::SystemInfo(const httplib::Request &, httplib::Response &res) const
{
  TSystemInfo info;
  info.Application = QStringLiteral("Tarnwick Development Server");
  info.Version = QStringLiteral(TARNWICK_DEVSERVER_VERSION);
  info.DateTime = QDateTime::currentDateTimeUtc();
  info.Name = QStringLiteral("tarnwick-devserver");
  info.MaxRequestSize = static_cast<qint32>(fMaxRequestSize);
  info.Authentication = QString::fromStdString(fAuth.ModeDisplayName());
  TJsonReply::Send(res, TJsonSerializer::Write(info));
}

void TMobileRoutes::Token(const httplib::Request &req, httplib::Response &res) const
{
  if (fAuth.Mode() == TAuthMode::None)
    throw TApiError::NotFound("This server needs no authentication and hands out no tokens");
  const TAuthenticator::TOutcome outcome = fAuth.CheckBasic(req.get_header_value("Authorization"));
  if (!outcome.Allowed) {
    res.set_header("WWW-Authenticate", "Basic realm=\"Tarnwick\", charset=\"UTF-8\"");
    TJsonReply::Error(res, 401, outcome.Message);
    return;
  }
  if (fAuth.Mode() == TAuthMode::Basic)
    throw TApiError::NotFound("This server uses Basic authentication and hands out no tokens");
  const TAuthenticator::TToken token = fAuth.IssueToken();
  const nlohmann::ordered_json body = {{"token", token.Token}, {"expires", Iso(token.ExpiresAt)}};
  TJsonReply::Send(res, body.dump());
}

void TMobileRoutes::GetProduct(const httplib::Request &req, httplib::Response &res) const
{
  const std::string code = req.get_param_value("code");
  if (code.empty())
    throw TApiError::BadRequest("The query needs a code: /product?code=...");
  const auto product =
    fStore.FindProduct(code, Embeds(req, "stock"), Embeds(req, "barcode"), Embeds(req, "reordercode"));
  if (!product)
    throw TApiError::NotFound("No product has the barcode, stock code or PLU code " + code);
  TJsonReply::Send(res, TJsonSerializer::Write(*product));
}

void TMobileRoutes::PutScannerLink(const httplib::Request &req, httplib::Response &res) const
{
  const std::string user = UserCode(req.matches[1]);
  const qint32 plu = PathInt(req.matches[2], "The PLU code");
  const auto item = TRequestBody::Read<TWebScanItem>(req);
  TJsonReply::Send(res, TJsonSerializer::Write(fStore.AddScannerItem(user, plu, item.Qty)));
}

void TMobileRoutes::GetScannerLink(const httplib::Request &req, httplib::Response &res) const
{
  const std::string user = UserCode(req.matches[1]);
  nlohmann::ordered_json items = nlohmann::ordered_json::array();
  for (const auto &[plu, item] : fStore.ScannerList(user)) {
    nlohmann::ordered_json row = {{"PLUCode", plu}};
    row.update(TJsonSerializer::ToJson(item));
    items.push_back(std::move(row));
  }
  const nlohmann::ordered_json body = {{"UserCode", user}, {"Items", std::move(items)}};
  TJsonReply::Send(res, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void TMobileRoutes::GetPurchaseOrder(const httplib::Request &req, httplib::Response &res) const
{
  const qint32 no = PathInt(req.matches[1], "The purchase order number");
  const auto order = fStore.FindPurchaseOrder(no, Embeds(req, "line"));
  if (!order)
    throw TApiError::NotFound("Purchase order " + std::to_string(no) + " does not exist");
  TJsonReply::Send(res, TJsonSerializer::Write(*order));
}

void TMobileRoutes::PutPurchaseOrderLine(const httplib::Request &req, httplib::Response &res) const
{
  const qint32 no = PathInt(req.matches[1], "The purchase order number");
  const qint32 count = PathInt(req.matches[2], "The line number");
  const auto delivery = TRequestBody::Read<TWebPODelivery>(req);
  TJsonReply::Send(res, TJsonSerializer::Write(fStore.SetDelivery(no, count, delivery.Delivery)));
}

void TMobileRoutes::PostBarcode(const httplib::Request &req, httplib::Response &res) const
{
  const auto barcode = TRequestBody::Read<TWebBarcode>(req);
  TJsonReply::Send(res, TJsonSerializer::Write(fStore.AddBarcode(barcode)));
}

void TMobileRoutes::GetPickingList(const httplib::Request &req, httplib::Response &res) const
{
  const qint32 no = PathInt(req.matches[1], "The picking list number");
  const auto list = fStore.FindPickingList(no, Embeds(req, "line"));
  if (!list)
    throw TApiError::NotFound("Picking list " + std::to_string(no) + " does not exist");
  TJsonReply::Send(res, "{\"Response\":" + TJsonSerializer::Write(*list) + "}");
}

void TMobileRoutes::PutPickingListLine(const httplib::Request &req, httplib::Response &res) const
{
  const qint32 no = PathInt(req.matches[1], "The picking list number");
  const qint32 plu = PathInt(req.matches[2], "The PLU code");
  const auto delivery = TRequestBody::Read<TWebPickingListLineDelivery>(req);
  const TMobileStore::TPickResult result = fStore.Pick(no, plu, delivery.Picked, delivery.Location.toStdString());
  const nlohmann::ordered_json body = {{"Result", {{"Code", result.Code}, {"Message", result.Message}}}};
  TJsonReply::Send(res, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void TMobileRoutes::PutStockLocation(const httplib::Request &req, httplib::Response &res) const
{
  const auto items = TRequestBody::ReadList<TWebStockLocation>(req);
  TJsonReply::Send(res, TJsonSerializer::WriteList(fStore.BookStockLocations(items)));
}

void TMobileRoutes::GetStockLocation(const httplib::Request &req, httplib::Response &res) const
{
  if (!req.has_param("plucode"))
    throw TApiError::BadRequest("The query needs a plucode: /stocklocation?plucode=...");
  const qint32 plu = PathInt(req.get_param_value("plucode"), "The PLU code");
  TJsonReply::Send(res, TJsonSerializer::WriteList(fStore.StockLocations(plu)));
}

void TMobileRoutes::GetLabelPrints(const httplib::Request &req, httplib::Response &res) const
{
  TJsonReply::Send(res, TJsonSerializer::WriteList(fStore.LabelPrints(UserCode(req.matches[1]))));
}

void TMobileRoutes::GetLabelPrint(const httplib::Request &req, httplib::Response &res) const
{
  const std::string user = UserCode(req.matches[1]);
  const qint32 plu = PathInt(req.matches[2], "The PLU code");
  const auto label = fStore.FindLabelPrint(user, plu);
  if (!label)
    throw TApiError::NotFound("No labels are queued for " + user + " and product " + std::to_string(plu));
  TJsonReply::Send(res, TJsonSerializer::Write(*label));
}

void TMobileRoutes::PostLabelPrint(const httplib::Request &req, httplib::Response &res) const
{
  const std::string user = UserCode(req.matches[1]);
  const qint32 plu = PathInt(req.matches[2], "The PLU code");
  const auto request = TRequestBody::Read<TWebLabelPrint>(req);
  if (request.PLUCode != plu)
    throw TApiError::Unprocessable("The body names product " + std::to_string(request.PLUCode) + ", the path " +
                                   std::to_string(plu));
  TJsonReply::Send(res, TJsonSerializer::Write(fStore.AddLabelPrint(user, request)));
}

void TMobileRoutes::DeleteLabelPrints(const httplib::Request &req, httplib::Response &res) const
{
  const int removed = fStore.DeleteLabelPrints(UserCode(req.matches[1]));
  TJsonReply::Send(res, nlohmann::ordered_json({{"Deleted", removed}}).dump());
}
