#include "mobileroutes.h"

#include "apierror.h"
#include "authenticator.h"
#include "httprequest.h"
#include "httpresponse.h"
#include "jsonreply.h"
#include "logtext.h"
#include "mobilestore.h"
#include "requestbody.h"
#include "sqliteerror.h"

#include "values/earithmeticerror.h"
#include "values/econverterror.h"
#include "web/ejsonerror.h"
#include "web/webrecords.h"

#include <QDateTime>

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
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
    throw EApiError::BadRequest(std::string(what) + " must be a whole number, not \"" + text + "\"");
  return value;
}

// A user code: valid UTF-8 of printable characters only (as the log would
// show it unchanged), so that two codes never look the same.
std::string UserCode(const std::string &text)
{
  if (text.empty() || text.size() > kMaxUserCode || TLogText::Printable(text) != text)
    throw EApiError::BadRequest("A user code has 1 to 32 bytes of printable characters in UTF-8");
  return text;
}

// The names listed in the "embed" query parameter (comma separated, any case).
bool Embeds(const THttpRequest &req, const std::string &name)
{
  std::string list = req.Param("embed");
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

// "/a/b/c" as {"a", "b", "c"}; "/a/" as {"a", ""} (an empty segment matches
// no pattern).
std::vector<std::string> Segments(const std::string &path)
{
  std::vector<std::string> segments;
  if (path.empty() || path.front() != '/')
    return segments;
  std::size_t start = 1;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    segments.push_back(path.substr(start, slash - start));
    if (slash == std::string::npos)
      return segments;
    start = slash + 1;
  }
}

bool Matches(const std::vector<std::string> &pattern, const std::vector<std::string> &segments,
             std::vector<std::string> &matches)
{
  if (pattern.size() != segments.size())
    return false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == "*" ? segments[i].empty() : pattern[i] != segments[i])
      return false;
    if (pattern[i] == "*")
      matches.push_back(segments[i]);
  }
  return true;
}

std::string Iso(std::int64_t secondsSinceEpoch)
{
  return QDateTime::fromSecsSinceEpoch(secondsSinceEpoch, Qt::UTC).toString(Qt::ISODate).toStdString();
}

}  // namespace

TMobileRoutes::TMobileRoutes(TMobileStore &store, const TAuthenticator &auth, std::size_t maxRequestSize)
  : fStore(store)
  , fAuth(auth)
  , fMaxRequestSize(maxRequestSize)
{}

const std::vector<TMobileRoutes::TRoute> &TMobileRoutes::Routes()
{
  using R = TMobileRoutes;
  // Where a path takes several methods, GET comes first (the order of Allow).
  static const std::vector<TRoute> routes = {
    // Open: clients read the authentication mode here before they log in.
    {"GET", {"api", "system"}, &R::SystemInfo, true},
    // Checks Basic credentials itself.
    {"GET", {"api", "jwt"}, &R::Token, true},
    {"GET", {"product"}, &R::GetProduct, false},
    {"PUT", {"scannerlink", "*", "*"}, &R::PutScannerLink, false},
    {"GET", {"scannerlink", "*"}, &R::GetScannerLink, false},
    {"GET", {"purchaseorder", "*"}, &R::GetPurchaseOrder, false},
    {"PUT", {"purchaseorder", "*", "*"}, &R::PutPurchaseOrderLine, false},
    {"POST", {"barcode"}, &R::PostBarcode, false},
    {"GET", {"picking", "*"}, &R::GetPickingList, false},
    {"PUT", {"picking", "*", "*"}, &R::PutPickingListLine, false},
    {"GET", {"stocklocation"}, &R::GetStockLocation, false},
    {"PUT", {"stocklocation"}, &R::PutStockLocation, false},
    {"GET", {"api", "labelprinting", "*"}, &R::GetLabelPrints, false},
    {"DELETE", {"api", "labelprinting", "*"}, &R::DeleteLabelPrints, false},
    {"GET", {"api", "labelprinting", "*", "*"}, &R::GetLabelPrint, false},
    {"POST", {"api", "labelprinting", "*", "*"}, &R::PostLabelPrint, false},
  };
  return routes;
}

void TMobileRoutes::Answer(THandler handler, const THttpRequest &req, THttpResponse &res) const
{
  try {
    (this->*handler)(req, res);
  } catch (const EApiError &e) {
    TJsonReply::Error(res, e.Status(), e.what());
  } catch (const EJsonError &e) {
    TJsonReply::Error(res, 400, e.what());
  } catch (const EConvertError &e) {
    TJsonReply::Error(res, 400, e.what());
  } catch (const EArithmeticError &e) {
    TJsonReply::Error(res, 422, e.what());
  } catch (const ESqliteError &e) {
    if (e.Code() == SQLITE_BUSY || e.Code() == SQLITE_LOCKED) {
      TJsonReply::Error(res, 503, "The database is busy; try again");
    } else {
      std::fprintf(stderr, "database error: %s\n", TLogText::Printable(e.what()).c_str());
      TJsonReply::Error(res, 500, "Database error");
    }
  }
}

void TMobileRoutes::Dispatch(THttpRequest &req, THttpResponse &res) const
{
  try {
    // HEAD is answered as GET; the HTTP layer sends no body for it.
    const std::string method = req.Method == "HEAD" ? "GET" : req.Method;
    const std::vector<std::string> segments = Segments(req.Path);
    std::string allowed;
    for (const TRoute &route : Routes()) {
      std::vector<std::string> matches;
      if (!Matches(route.Pattern, segments, matches))
        continue;
      if (route.Method != method) {
        allowed += (allowed.empty() ? "" : ", ") + route.Method;
        continue;
      }
      req.Matches = std::move(matches);
      if (!route.Open) {
        const TAuthenticator::TOutcome outcome = fAuth.Check(req.Header("Authorization"));
        res.Credentials = outcome.Credentials;
        if (!outcome.Allowed) {
          res.SetHeader("WWW-Authenticate", outcome.Challenge);
          TJsonReply::Error(res, 401, outcome.Message);
          return;
        }
      }
      Answer(route.Handler, req, res);
      return;
    }
    if (!allowed.empty()) {
      res.SetHeader("Allow", allowed);
      TJsonReply::Error(res, 405, "Use " + allowed + " on " + req.Path);
      return;
    }
    TJsonReply::Error(res, 404, "There is no resource " + req.Path);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "internal error on %s %s: %s\n", TLogText::Printable(req.Method).c_str(),
                 TLogText::Printable(req.Path).c_str(), TLogText::Printable(e.what()).c_str());
    res = {};
    TJsonReply::Error(res, 500, "Internal error");
  }
}

void TMobileRoutes::SystemInfo(const THttpRequest &, THttpResponse &res) const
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

void TMobileRoutes::Token(const THttpRequest &req, THttpResponse &res) const
{
  if (fAuth.Mode() == TAuthMode::None)
    throw EApiError::NotFound("This server needs no authentication and hands out no tokens");
  const TAuthenticator::TOutcome outcome = fAuth.CheckBasic(req.Header("Authorization"));
  res.Credentials = outcome.Credentials;
  if (!outcome.Allowed) {
    res.SetHeader("WWW-Authenticate", "Basic realm=\"Tarnwick\", charset=\"UTF-8\"");
    TJsonReply::Error(res, 401, outcome.Message);
    return;
  }
  if (fAuth.Mode() == TAuthMode::Basic)
    throw EApiError::NotFound("This server uses Basic authentication and hands out no tokens");
  const TAuthenticator::TToken token = fAuth.IssueToken();
  const nlohmann::ordered_json body = {{"token", token.Token}, {"expires", Iso(token.ExpiresAt)}};
  TJsonReply::Send(res, body.dump());
}

void TMobileRoutes::GetProduct(const THttpRequest &req, THttpResponse &res) const
{
  const std::string code = req.Param("code");
  if (code.empty())
    throw EApiError::BadRequest("The query needs a code: /product?code=...");
  const auto product =
    fStore.FindProduct(code, Embeds(req, "stock"), Embeds(req, "barcode"), Embeds(req, "reordercode"));
  if (!product)
    throw EApiError::NotFound("No product has the barcode, stock code or PLU code " + code);
  TJsonReply::Send(res, TJsonSerializer::Write(*product));
}

void TMobileRoutes::PutScannerLink(const THttpRequest &req, THttpResponse &res) const
{
  const std::string user = UserCode(req.Matches[0]);
  const qint32 plu = PathInt(req.Matches[1], "The PLU code");
  const auto item = TRequestBody::Read<TWebScanItem>(req);
  TJsonReply::Send(res, TJsonSerializer::Write(fStore.AddScannerItem(user, plu, item.Qty)));
}

void TMobileRoutes::GetScannerLink(const THttpRequest &req, THttpResponse &res) const
{
  const std::string user = UserCode(req.Matches[0]);
  nlohmann::ordered_json items = nlohmann::ordered_json::array();
  for (const auto &[plu, item] : fStore.ScannerList(user)) {
    nlohmann::ordered_json row = {{"PLUCode", plu}};
    row.update(TJsonSerializer::ToJson(item));
    items.push_back(std::move(row));
  }
  const nlohmann::ordered_json body = {{"UserCode", user}, {"Items", std::move(items)}};
  TJsonReply::Send(res, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void TMobileRoutes::GetPurchaseOrder(const THttpRequest &req, THttpResponse &res) const
{
  const qint32 no = PathInt(req.Matches[0], "The purchase order number");
  const auto order = fStore.FindPurchaseOrder(no, Embeds(req, "line"));
  if (!order)
    throw EApiError::NotFound("Purchase order " + std::to_string(no) + " does not exist");
  TJsonReply::Send(res, TJsonSerializer::Write(*order));
}

void TMobileRoutes::PutPurchaseOrderLine(const THttpRequest &req, THttpResponse &res) const
{
  const qint32 no = PathInt(req.Matches[0], "The purchase order number");
  const qint32 count = PathInt(req.Matches[1], "The line number");
  const auto delivery = TRequestBody::Read<TWebPODelivery>(req);
  TJsonReply::Send(res, TJsonSerializer::Write(fStore.SetDelivery(no, count, delivery.Delivery)));
}

void TMobileRoutes::PostBarcode(const THttpRequest &req, THttpResponse &res) const
{
  const auto barcode = TRequestBody::Read<TWebBarcode>(req);
  TJsonReply::Send(res, TJsonSerializer::Write(fStore.AddBarcode(barcode)));
}

void TMobileRoutes::GetPickingList(const THttpRequest &req, THttpResponse &res) const
{
  const qint32 no = PathInt(req.Matches[0], "The picking list number");
  const auto list = fStore.FindPickingList(no, Embeds(req, "line"));
  if (!list)
    throw EApiError::NotFound("Picking list " + std::to_string(no) + " does not exist");
  TJsonReply::Send(res, "{\"Response\":" + TJsonSerializer::Write(*list) + "}");
}

void TMobileRoutes::PutPickingListLine(const THttpRequest &req, THttpResponse &res) const
{
  const qint32 no = PathInt(req.Matches[0], "The picking list number");
  const qint32 plu = PathInt(req.Matches[1], "The PLU code");
  const auto delivery = TRequestBody::Read<TWebPickingListLineDelivery>(req);
  const TMobileStore::TPickResult result = fStore.Pick(no, plu, delivery.Picked, delivery.Location.toStdString());
  const nlohmann::ordered_json body = {{"Result", {{"Code", result.Code}, {"Message", result.Message}}}};
  TJsonReply::Send(res, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void TMobileRoutes::PutStockLocation(const THttpRequest &req, THttpResponse &res) const
{
  const auto items = TRequestBody::ReadList<TWebStockLocation>(req);
  TJsonReply::Send(res, TJsonSerializer::WriteList(fStore.BookStockLocations(items)));
}

void TMobileRoutes::GetStockLocation(const THttpRequest &req, THttpResponse &res) const
{
  if (!req.HasParam("plucode"))
    throw EApiError::BadRequest("The query needs a plucode: /stocklocation?plucode=...");
  const qint32 plu = PathInt(req.Param("plucode"), "The PLU code");
  TJsonReply::Send(res, TJsonSerializer::WriteList(fStore.StockLocations(plu)));
}

void TMobileRoutes::GetLabelPrints(const THttpRequest &req, THttpResponse &res) const
{
  TJsonReply::Send(res, TJsonSerializer::WriteList(fStore.LabelPrints(UserCode(req.Matches[0]))));
}

void TMobileRoutes::GetLabelPrint(const THttpRequest &req, THttpResponse &res) const
{
  const std::string user = UserCode(req.Matches[0]);
  const qint32 plu = PathInt(req.Matches[1], "The PLU code");
  const auto label = fStore.FindLabelPrint(user, plu);
  if (!label)
    throw EApiError::NotFound("No labels are queued for " + user + " and product " + std::to_string(plu));
  TJsonReply::Send(res, TJsonSerializer::Write(*label));
}

void TMobileRoutes::PostLabelPrint(const THttpRequest &req, THttpResponse &res) const
{
  const std::string user = UserCode(req.Matches[0]);
  const qint32 plu = PathInt(req.Matches[1], "The PLU code");
  const auto request = TRequestBody::Read<TWebLabelPrint>(req);
  if (request.PLUCode != plu)
    throw EApiError::Unprocessable("The body names product " + std::to_string(request.PLUCode) + ", the path " +
                                   std::to_string(plu));
  TJsonReply::Send(res, TJsonSerializer::Write(fStore.AddLabelPrint(user, request)));
}

void TMobileRoutes::DeleteLabelPrints(const THttpRequest &req, THttpResponse &res) const
{
  const int removed = fStore.DeleteLabelPrints(UserCode(req.Matches[0]));
  TJsonReply::Send(res, nlohmann::ordered_json({{"Deleted", removed}}).dump());
}
