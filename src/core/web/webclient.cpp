#include "webclient.h"

#include "eloginfailed.h"
#include "httpexception.h"
#include "httpnotfoundexception.h"
#include "serveraddress.h"
#include "web/systeminfo.h"
#include "webclientengine.h"
#include "webclientjson.h"

#include <stdexcept>

namespace {

const QByteArray kAccept = QByteArrayLiteral("Accept");
const QByteArray kContentType = QByteArrayLiteral("Content-Type");
const QByteArray kAuthorization = QByteArrayLiteral("Authorization");
const QByteArray kJson = QByteArrayLiteral("application/json");
const QByteArray kAny = QByteArrayLiteral("*/*");

constexpr int kShortTimeoutMs = 2000;
// The longest bearer token taken from the server (a JWT is a few hundred
// characters); a longer one would make every request's header huge.
constexpr qsizetype kMaxTokenLength = 8192;

// Why a token from /api/jwt cannot go into an Authorization header, or an
// empty text when it can: it must be a bearer token (token68: letters,
// digits, "-._~+/", then "=" padding only) of a sane length. Anything else,
// a line break above all, would change the request it is sent with.
QString TokenFault(const QString &token)
{
  if (token.isEmpty())
    return QStringLiteral("The server's token is empty");
  if (token.size() > kMaxTokenLength)
    return QStringLiteral("The server's token is longer than %1 characters").arg(kMaxTokenLength);
  qsizetype end = token.size();
  while (end > 1 && token[end - 1] == QLatin1Char('='))
    --end;
  static const QString kPunctuation = QStringLiteral("-._~+/");
  for (qsizetype i = 0; i < end; ++i) {
    const QChar c = token[i];
    const bool ok = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
      (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
      kPunctuation.contains(c);
    if (!ok)
      return QStringLiteral("The server's token is not a valid bearer token (it contains characters such a token "
                            "cannot have)");
  }
  return {};
}

char HexDigit(int v)
{
  return "0123456789ABCDEF"[v & 0xF];
}

bool IsHex(char c)
{
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

void AppendEscaped(QByteArray &out, unsigned char c)
{
  out.append('%');
  out.append(HexDigit(c >> 4));
  out.append(HexDigit(c));
}

// One path segment: control bytes, blanks, non-ASCII bytes and the
// characters that would end or split the path are escaped; an existing
// "%XX" escape is kept.
QByteArray EncodePathSegment(const QByteArray &segment)
{
  static const QByteArray kReserved = QByteArrayLiteral("\"#/<>?\\^{|}`");
  QByteArray out;
  out.reserve(segment.size() * 3);
  for (qsizetype i = 0; i < segment.size(); ++i) {
    const auto c = static_cast<unsigned char>(segment[i]);
    if (c == '%') {
      if (i + 2 < segment.size() && IsHex(segment[i + 1]) && IsHex(segment[i + 2]))
        out.append('%');
      else
        AppendEscaped(out, c);
    } else if (c < 0x21 || c > 0x7E || kReserved.contains(static_cast<char>(c))) {
      AppendEscaped(out, c);
    } else {
      out.append(static_cast<char>(c));
    }
  }
  return out;
}

// A query key or value: control bytes, blanks, non-ASCII bytes and the
// characters with a meaning in a query are escaped.
QByteArray EncodeQueryPart(const QString &text)
{
  static const QByteArray kReserved = QByteArrayLiteral("\"#%&'+<=>");
  const QByteArray utf8 = text.toUtf8();
  QByteArray out;
  out.reserve(utf8.size() * 3);
  for (const char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x21 || c > 0x7E || kReserved.contains(ch))
      AppendEscaped(out, c);
    else
      out.append(ch);
  }
  return out;
}

// Restores the client's default time-outs when a short-time-out exchange
// ends, whichever way it ends.
class TTimeoutRestorer
{
public:
  explicit TTimeoutRestorer(std::function<void()> restore) : fRestore(std::move(restore)) {}
  ~TTimeoutRestorer() { fRestore(); }
  TTimeoutRestorer(const TTimeoutRestorer &) = delete;
  TTimeoutRestorer &operator=(const TTimeoutRestorer &) = delete;

private:
  std::function<void()> fRestore;
};

}  // namespace

QString AuthenticationTypeName(TAuthenticationType type)
{
  switch (type) {
  case TAuthenticationType::atNone: return QStringLiteral("None");
  case TAuthenticationType::atBasic: return QStringLiteral("Basic");
  case TAuthenticationType::atJWT: return QStringLiteral("Json Web Token");
  }
  return QString();
}

TAuthenticationType StrToAuthenticationType(const QString &name)
{
  for (const auto type : {TAuthenticationType::atNone, TAuthenticationType::atBasic, TAuthenticationType::atJWT}) {
    if (name == AuthenticationTypeName(type))
      return type;
  }
  throw std::runtime_error("Invalid Authentication Type");
}

TWebClient::TWebClient(const QString &address, const QString &username, const QString &password,
                       const TWebClientTimeouts &defaultTimeouts)
  : fClient(std::make_unique<TWebClientEngine>())
  , fAddress(NormaliseAddress(address))
  , fUsername(username)
  , fPassword(password)
  , fDefaultTimeouts(defaultTimeouts)
{
  fClient->SetTimeouts(fDefaultTimeouts);
}

TWebClient::~TWebClient() = default;

TWebClientTimeouts TWebClient::Timeouts() const
{
  return fClient->Timeouts();
}

void TWebClient::SetTimeouts(const TWebClientTimeouts &timeouts)
{
  fClient->SetTimeouts(timeouts);
}

void TWebClient::ForgetConnection()
{
  fClient->ForgetConnection();
}

QString TWebClient::NormaliseAddress(const QString &address)
{
  return TServerAddress::ForRequests(address);
}

QString TWebClient::JoinPath(const QString &base, const QString &resource)
{
  const QList<QByteArray> segments = resource.toUtf8().split('/');
  QByteArray path;
  for (qsizetype i = 0; i < segments.size(); ++i) {
    if (i > 0)
      path.append('/');
    path.append(EncodePathSegment(segments[i]));
  }
  if (!path.startsWith('/'))
    path.prepend('/');
  if (path.endsWith('/'))
    path.chop(1);

  QString encoded = QString::fromLatin1(path);
  if (base.isEmpty())
    return encoded;
  if (base.endsWith(QLatin1Char('/')) && !encoded.isEmpty())
    encoded.remove(0, 1);
  return base + encoded;
}

QString TWebClient::BuildQuery(const TURLParams &params)
{
  QByteArray query;
  for (const TURLParam &param : params) {
    if (param.Value.isEmpty())
      continue;
    if (!query.isEmpty())
      query.append('&');
    query.append(EncodeQueryPart(param.Key));
    query.append('=');
    query.append(EncodeQueryPart(param.Value));
  }
  if (query.isEmpty())
    return QString();
  return QLatin1Char('?') + QString::fromLatin1(query);
}

QString TWebClient::BuildURL(const QString &resource, const TURLParams &params) const
{
  return JoinPath(fAddress, resource) + BuildQuery(params);
}

void TWebClient::SetAuthorization(TAuthenticationType mode)
{
  switch (mode) {
  case TAuthenticationType::atNone: fClient->RemoveHeader(kAuthorization); break;
  case TAuthenticationType::atBasic:
    fClient->SetHeader(kAuthorization, "Basic " + (fUsername + QLatin1Char(':') + fPassword).toUtf8().toBase64());
    break;
  case TAuthenticationType::atJWT: fClient->SetHeader(kAuthorization, "Bearer " + fToken.toUtf8()); break;
  }
}

void TWebClient::FetchToken()
{
  // Straight on the engine, with Basic credentials and without the 401
  // escalation: any status but 200 fails, 404 included.
  SetAuthorization(TAuthenticationType::atBasic);
  fClient->SetHeader(kAccept, kJson);
  fClient->RemoveHeader(kContentType);
  const THTTPResponse response = fClient->Execute("GET", BuildURL(QStringLiteral("/api/jwt"), {}));
  // Failures are marked as the login's, so the user is told that the login
  // failed and not only a bare status or a missing JSON member.
  if (response.StatusCode != 200)
    throw ELoginFailed<EHTTPException>(response);
  QString token;
  try {
    token = WebClientJson::StringMember(WebClientJson::ParseOrNull(response.Body), "token");
  } catch (const std::exception &e) {
    throw ELoginFailed<std::runtime_error>(e.what());
  }
  // A token that could not be sent as it is never is: the next request asks
  // for a new one.
  const QString fault = TokenFault(token);
  if (!fault.isEmpty())
    throw ELoginFailed<std::runtime_error>(fault.toStdString());
  fToken = token;
}

THTTPResponse TWebClient::ExecuteRequest(const TRequest &request)
{
  // Within one call the mode only moves up (none -> Basic -> token) and a
  // token is renewed at most once, so the request runs at most four times.
  //
  // A token fetched for an earlier request may have run out since (servers
  // give them a lifetime). A 401 for a request sent with such a token fetches
  // a new one and sends the request once more. That is safe for a booking
  // too: a 401 means the server refused the request before acting on it.
  // A 401 for a request sent with a token fetched by this very call is the
  // server refusing the login, and is the error.
  bool tokenFetchedHere = false;
  for (;;) {
    if (fAuthentication == TAuthenticationType::atJWT && fToken.isEmpty()) {
      FetchToken();
      tokenFetchedHere = true;
    }
    SetAuthorization(fAuthentication);
    THTTPResponse response = request();
    switch (response.StatusCode) {
    case 200: return response;
    case 401:
      if (fAuthentication == TAuthenticationType::atNone) {
        fAuthentication = TAuthenticationType::atBasic;
        continue;
      }
      if (fAuthentication == TAuthenticationType::atBasic) {
        fAuthentication = TAuthenticationType::atJWT;
        continue;
      }
      if (!tokenFetchedHere) {
        fToken.clear();
        continue;
      }
      throw EHTTPException(response);
    case 404: throw EHTTPNotFoundException(response);
    default: throw EHTTPException(response);
    }
  }
}

bool TWebClient::GetBody(const QString &resource, const TURLParams &params, const TBodyReader &read)
{
  THTTPResponse response;
  try {
    response = ExecuteRequest([&] {
      fClient->SetHeader(kAccept, kJson);
      fClient->RemoveHeader(kContentType);
      return fClient->Execute("GET", BuildURL(resource, params));
    });
  } catch (const EHTTPNotFoundException &) {
    return false;
  }
  if (read)
    read(response.Body);
  return true;
}

QString TWebClient::GetJson(const QString &resource, const TURLParams &params)
{
  const THTTPResponse response = ExecuteRequest([&] {
    fClient->SetHeader(kAccept, kJson);
    fClient->SetHeader(kContentType, kJson);
    return fClient->Execute("GET", BuildURL(resource, params));
  });
  return response.ContentAsString();
}

THTTPResponse TWebClient::SendBody(const QByteArray &method, const QString &resource, const TURLParams &params,
                                   const TBodyWriter &body, const TBodyReader &receive)
{
  Q_ASSERT(body);
  THTTPResponse response = ExecuteRequest([&] {
    fClient->SetHeader(kAccept, receive ? kJson : kAny);
    fClient->SetHeader(kContentType, kJson);
    const QByteArray bytes = body();
    return fClient->Execute(method, BuildURL(resource, params), &bytes);
  });
  if (receive)
    receive(response.Body);
  return response;
}

THTTPResponse TWebClient::PostJson(const QString &resource, const TURLParams &params, const QString &body)
{
  const QByteArray bytes = body.toUtf8();
  return SendBody("POST", resource, params, [&] { return bytes; }, {});
}

THTTPResponse TWebClient::PutJson(const QString &resource, const TURLParams &params, const QString &body)
{
  const QByteArray bytes = body.toUtf8();
  return SendBody("PUT", resource, params, [&] { return bytes; }, {});
}

void TWebClient::Delete(const QString &resource, const TURLParams &params)
{
  ExecuteRequest([&] {
    fClient->SetHeader(kAccept, kAny);
    fClient->RemoveHeader(kContentType);
    return fClient->Execute("DELETE", BuildURL(resource, params));
  });
}

void TWebClient::UseShortTimeouts()
{
  TWebClientTimeouts timeouts = fDefaultTimeouts;
  timeouts.ConnectMs = timeouts.ReadAnswerMs = timeouts.BookingAnswerMs = kShortTimeoutMs;
  timeouts.TotalMs = 3 * kShortTimeoutMs;
  fClient->SetTimeouts(timeouts);
}

void TWebClient::RestoreTimeouts()
{
  fClient->SetTimeouts(fDefaultTimeouts);
}

void TWebClient::SendEvent(const QString &resource, const QString &objectClass, const QString &value)
{
  UseShortTimeouts();
  // Whatever happens, the next exchange runs with the default time-outs and
  // without this exchange's "ObjectClass" header.
  const TTimeoutRestorer restore([this] {
    RestoreTimeouts();
    fClient->RemoveHeader(QByteArrayLiteral("ObjectClass"));
  });
  const QByteArray body = value.toUtf8();
  ExecuteRequest([&] {
    fClient->SetHeader(kContentType, kJson);
    fClient->SetHeader(kAccept, kAny);
    fClient->SetHeader(QByteArrayLiteral("ObjectClass"), objectClass.toUtf8());
    return fClient->Execute("POST", BuildURL(resource, {}), &body);
  });
}

const TSystemInfo *TWebClient::GetSystemInfo()
{
  if (fSystemInfo)
    return fSystemInfo.get();
  auto info = std::make_unique<TSystemInfo>();
  if (!Get(QStringLiteral("/api/system"), {}, *info))
    return nullptr;
  const TAuthenticationType mode = StrToAuthenticationType(info->Authentication);
  fSystemInfo = std::move(info);
  fAuthentication = mode;
  return fSystemInfo.get();
}
