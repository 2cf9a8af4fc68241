#include "webmobileclient.h"

#include "web/ejsonerror.h"

#include "httpnotfoundexception.h"
#include "servermessage.h"
#include "webclientjson.h"
#include "web/webrecords.h"

#include <stdexcept>
#include <vector>

namespace {

QString Number(qint64 value)
{
  return QString::number(value);
}

template <class R> std::unique_ptr<R> Fetch(TWebClient &client, const QString &resource, const TURLParams &params)
{
  auto record = std::make_unique<R>();
  if (!client.Get(resource, params, *record))
    return nullptr;
  return record;
}

const TURLParams kEmbedLine{TURLParam(QStringLiteral("embed"), QStringLiteral("line"))};

}  // namespace

TWebMobileClient::TWebMobileClient(const QString &serverAddress, const QString &serverUsername,
                                   const QString &serverPassword, const TWebClientTimeouts &defaultTimeouts)
  : TWebClient(serverAddress, serverUsername, serverPassword, defaultTimeouts)
{}

QString TWebMobileClient::PathSegment(const QString &text)
{
  bool dotsOnly = !text.isEmpty();
  for (const QChar c : text)
    dotsOnly = dotsOnly && c == QLatin1Char('.');
  if (dotsOnly)
    return QString(text).replace(QLatin1Char('.'), QStringLiteral("%2E"));
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    if (c == QLatin1Char('%'))
      out += QStringLiteral("%25");
    else if (c == QLatin1Char('/'))
      out += QStringLiteral("%2F");
    else
      out += c;
  }
  return out;
}

std::unique_ptr<TWebProduct> TWebMobileClient::GetProduct(const QString &code)
{
  return Fetch<TWebProduct>(*this, QStringLiteral("/product"),
                            {TURLParam(QStringLiteral("code"), code),
                             TURLParam(QStringLiteral("embed"), QStringLiteral("stock,barcode,reordercode"))});
}

void TWebMobileClient::PutScannerLink(const QString &userCode, const QString &pluCode, const TWebScanItem &item)
{
  Put(QStringLiteral("/scannerlink/") + PathSegment(userCode) + QLatin1Char('/') + PathSegment(pluCode), {}, item);
}

void TWebMobileClient::DeliverPurchaseOrderLine(qint32 purchOrdNo, const TWebPurchaseOrderLine &line,
                                                TCurrency delivery)
{
  TWebPODelivery body;
  body.Delivery = delivery;
  Put(QStringLiteral("/purchaseorder/") + Number(purchOrdNo) + QLatin1Char('/') + Number(line.Count), {}, body);
}

void TWebMobileClient::PostBarcode(const QString &barcode, qint32 pluCode)
{
  TWebBarcode body;
  body.PLUCode = pluCode;
  body.Barcode = barcode;
  Post(QStringLiteral("/barcode"), {}, body);
}

std::unique_ptr<TWebPurchaseOrder> TWebMobileClient::GetPurchaseOrder(qint32 purchOrdNo)
{
  return Fetch<TWebPurchaseOrder>(*this, QStringLiteral("/purchaseorder/") + Number(purchOrdNo), kEmbedLine);
}

std::unique_ptr<TWebPickingList> TWebMobileClient::GetPickingList(qint32 pickNo)
{
  QString reply;
  try {
    reply = GetJson(QStringLiteral("/picking/") + Number(pickNo), kEmbedLine);
  } catch (const EHTTPNotFoundException &) {
    return nullptr;
  }
  // The list comes wrapped: {"Response": {"PICKNO": ..., "Line": [...]}}.
  // Anything else (not JSON, not an object, no "Response") means nothing.
  // The record is read from the text itself, without a tree of the whole
  // reply, so decimals stay exact and the list-item limit holds while reading.
  const QByteArray text = reply.toUtf8();
  auto list = std::make_unique<TWebPickingList>();
  if (!TJsonSerializer::ReadMember(std::string_view(text.constData(), std::size_t(text.size())), "Response", *list))
    return nullptr;
  return list;
}

void TWebMobileClient::DeliverPickingListLine(qint32 pickNo, qint32 pluCode, TCurrency picked, const QString &location)
{
  TWebPickingListLineDelivery body;
  body.Picked = picked;
  body.Location = location;
  const THTTPResponse response =
    PutJson(QStringLiteral("/picking/") + Number(pickNo) + QLatin1Char('/') + Number(pluCode), {},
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
  // Refused: the server's own words (cleaned and bounded like every reason
  // a server gives), or at least its code.
  QString message;
  try {
    message = TServerMessage::Clean(WebClientJson::StringMember(WebClientJson::Member(reply, "Result"), "Message"));
  } catch (const std::runtime_error &) {
  }
  if (message.isEmpty())
    message = QStringLiteral("The server refused the pick (code %1)").arg(code);
  throw std::runtime_error(message.toStdString());
}

void TWebMobileClient::PutStockLocation(qint32 pluCode, TCurrency quantity, const QString &location)
{
  std::vector<TWebStockLocation> body(1);
  body[0].Location = location;
  body[0].PLUCode = pluCode;
  body[0].Quantity = quantity;
  PutJson(QStringLiteral("/stocklocation"), {}, QString::fromStdString(TJsonSerializer::WriteList(body)));
}

void TWebMobileClient::PostLabelPrint(const QString &userCode, qint32 pluCode, qint32 quantity, TCurrency price)
{
  TWebLabelPrint body;
  body.PLUCode = pluCode;
  body.Quantity = quantity;
  body.Price = price;
  Post(QStringLiteral("/api/labelprinting/") + PathSegment(userCode) + QLatin1Char('/') + Number(pluCode), {}, body);
}

void TWebMobileClient::DeleteLabelPrints(const QString &userCode)
{
  Delete(QStringLiteral("/api/labelprinting/") + PathSegment(userCode), {});
}

std::unique_ptr<TWebLabelPrint> TWebMobileClient::GetLabelPrint(const QString &userCode, qint32 pluCode)
{
  return Fetch<TWebLabelPrint>(
    *this, QStringLiteral("/api/labelprinting/") + PathSegment(userCode) + QLatin1Char('/') + Number(pluCode), {});
}
