#include "webmobileclient.h"

#include "web/ejsonerror.h"

#include "httpnotfoundexception.h"
#include "webclientjson.h"
#include "web/webrecords.h"

#include <stdexcept>
#include <vector>

namespace {

QString Number(qint64 value)
{
  return QString::number(value);
}

template <class R> std::unique_ptr<R> Fetch(TWebClient &client, const QString &Resource, const TURLParams &Params)
{
  auto record = std::make_unique<R>();
  if (!client.Get(Resource, Params, *record))
    return nullptr;
  return record;
}

const TURLParams kEmbedLine{TURLParam(QStringLiteral("embed"), QStringLiteral("line"))};

}  // namespace

TWebMobileClient::TWebMobileClient(const QString &ServerAddress, const QString &ServerUsername,
                                   const QString &ServerPassword, const TWebClientTimeouts &DefaultTimeouts)
  : TWebClient(ServerAddress, ServerUsername, ServerPassword, DefaultTimeouts)
{}

QString TWebMobileClient::PathSegment(const QString &Text)
{
  bool dotsOnly = !Text.isEmpty();
  for (const QChar c : Text)
    dotsOnly = dotsOnly && c == QLatin1Char('.');
  if (dotsOnly)
    return QString(Text).replace(QLatin1Char('.'), QStringLiteral("%2E"));
  QString out;
  out.reserve(Text.size());
  for (const QChar c : Text) {
    if (c == QLatin1Char('%'))
      out += QStringLiteral("%25");
    else if (c == QLatin1Char('/'))
      out += QStringLiteral("%2F");
    else
      out += c;
  }
  return out;
}

std::unique_ptr<TWebProduct> TWebMobileClient::GetProduct(const QString &Code)
{
  return Fetch<TWebProduct>(*this, QStringLiteral("/product"),
                            {TURLParam(QStringLiteral("code"), Code),
                             TURLParam(QStringLiteral("embed"), QStringLiteral("stock,barcode,reordercode"))});
}

void TWebMobileClient::PutScannerLink(const QString &UserCode, const QString &PLUCode, const TWebScanItem &Item)
{
  Put(QStringLiteral("/scannerlink/") + PathSegment(UserCode) + QLatin1Char('/') + PathSegment(PLUCode), {}, Item);
}

void TWebMobileClient::DeliverPurchaseOrderLine(qint32 PurchOrdNo, const TWebPurchaseOrderLine &Line,
                                                TCurrency Delivery)
{
  TWebPODelivery body;
  body.Delivery = Delivery;
  Put(QStringLiteral("/purchaseorder/") + Number(PurchOrdNo) + QLatin1Char('/') + Number(Line.Count), {}, body);
}

void TWebMobileClient::PostBarcode(const QString &Barcode, qint32 PLUCode)
{
  TWebBarcode body;
  body.PLUCode = PLUCode;
  body.Barcode = Barcode;
  Post(QStringLiteral("/barcode"), {}, body);
}

std::unique_ptr<TWebPurchaseOrder> TWebMobileClient::GetPurchaseOrder(qint32 PurchOrdNo)
{
  return Fetch<TWebPurchaseOrder>(*this, QStringLiteral("/purchaseorder/") + Number(PurchOrdNo), kEmbedLine);
}

std::unique_ptr<TWebPickingList> TWebMobileClient::GetPickingList(qint32 PickNo)
{
  QString reply;
  try {
    reply = GetJson(QStringLiteral("/picking/") + Number(PickNo), kEmbedLine);
  } catch (const EHTTPNotFoundException &) {
    return nullptr;
  }
  // The list comes wrapped: {"Response": {"PICKNO": ..., "Line": [...]}}.
  // Anything else (not JSON, not an object, no "Response") means nothing.
  const QByteArray text = reply.toUtf8();
  const nlohmann::json document = WebClientJson::ParseOrNull(text);
  if (!document.is_object() || !document.contains("Response"))
    return nullptr;
  // The record is read from the text itself, so decimals stay exact.
  auto list = std::make_unique<TWebPickingList>();
  if (!TJsonSerializer::ReadMember(std::string_view(text.constData(), std::size_t(text.size())), "Response", *list))
    return nullptr;
  return list;
}

void TWebMobileClient::DeliverPickingListLine(qint32 PickNo, qint32 PLUCode, TCurrency Picked, const QString &Location)
{
  TWebPickingListLineDelivery body;
  body.Picked = Picked;
  body.Location = Location;
  const THTTPResponse response =
    PutJson(QStringLiteral("/picking/") + Number(PickNo) + QLatin1Char('/') + Number(PLUCode), {},
            QString::fromStdString(TJsonSerializer::Write(body)));

  // The reply reports the outcome: {"Result": {"Code": 0, "Message": ""}}.
  // A reply without a readable outcome is a reading failure: the server took
  // the request, so the pick may have been recorded all the same.
  const nlohmann::json reply = WebClientJson::ParseOrNull(response.Body);
  std::int64_t code = 0;
  try {
    code = WebClientJson::IntegerMember(WebClientJson::Member(reply, "Result"), "Code");
  } catch (const std::runtime_error &e) {
    throw EJsonError(e.what());
  }
  if (code == 0)
    return;
  // Refused: the server's own words, or at least its code.
  QString message;
  try {
    message = WebClientJson::StringMember(WebClientJson::Member(reply, "Result"), "Message");
  } catch (const std::runtime_error &) {
  }
  if (message.isEmpty())
    message = QStringLiteral("The server refused the pick (code %1)").arg(code);
  throw std::runtime_error(message.toStdString());
}

void TWebMobileClient::PutStockLocation(qint32 PLUCode, TCurrency Quantity, const QString &Location)
{
  std::vector<TWebStockLocation> body(1);
  body[0].Location = Location;
  body[0].PLUCode = PLUCode;
  body[0].Quantity = Quantity;
  PutJson(QStringLiteral("/stocklocation"), {}, QString::fromStdString(TJsonSerializer::WriteList(body)));
}

void TWebMobileClient::PostLabelPrint(const QString &UserCode, qint32 PLUCode, qint32 Quantity, TCurrency Price)
{
  TWebLabelPrint body;
  body.PLUCode = PLUCode;
  body.Quantity = Quantity;
  body.Price = Price;
  Post(QStringLiteral("/api/labelprinting/") + PathSegment(UserCode) + QLatin1Char('/') + Number(PLUCode), {}, body);
}

void TWebMobileClient::DeleteLabelPrints(const QString &UserCode)
{
  Delete(QStringLiteral("/api/labelprinting/") + PathSegment(UserCode), {});
}

std::unique_ptr<TWebLabelPrint> TWebMobileClient::GetLabelPrint(const QString &UserCode, qint32 PLUCode)
{
  return Fetch<TWebLabelPrint>(
    *this, QStringLiteral("/api/labelprinting/") + PathSegment(UserCode) + QLatin1Char('/') + Number(PLUCode), {});
}
