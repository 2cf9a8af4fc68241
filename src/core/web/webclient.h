#pragma once

#include "httpresponse.h"
#include "iwebclient.h"
#include "urlparam.h"
#include "webclienttimeouts.h"
#include "web/jsonserializer.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class TWebClientEngine;
class TSystemInfo;

// How the client authenticates, in the order it escalates on 401 replies.
enum class TAuthenticationType { atNone, atBasic, atJWT };

// Display names of the modes, as the server reports them in
// TSystemInfo::Authentication: "None", "Basic", "Json Web Token".
QString AuthenticationTypeName(TAuthenticationType type);

// The mode of a display name (exact, case-sensitive). Any other text raises
// "Invalid Authentication Type".
TAuthenticationType StrToAuthenticationType(const QString &name);

// HTTP client of the back-office server.
//
// Builds URLs on the configured server address, sends JSON bodies, reads
// JSON replies and maps status codes to exceptions: only 200 is success, 404
// raises EHTTPNotFoundException, anything else EHTTPException; engine failures
// raise EWebClientError with the engine's own message.
//
// Authentication: the client starts without credentials; a 401 reply moves it
// to HTTP Basic and repeats the request, a further 401 moves it to a bearer
// token fetched from "/api/jwt" (with Basic) and repeats again. The mode is
// remembered, so later requests start in it. The token is kept for later
// requests; when one of them is answered 401 (the token ran out), a new token
// is fetched and that request is sent once more. A 401 for a request sent
// with a token just fetched fails.
//
// One engine (one connection, reused) serves every request. Not thread-safe:
// one caller at a time.
class TWebClient : public virtual IWebClient
{
public:
  // A request function: sets the headers, performs one exchange, returns it.
  using TRequest = std::function<THTTPResponse()>;
  // Writes a request body (called afresh for every attempt).
  using TBodyWriter = std::function<QByteArray()>;
  // Reads a 200 reply body into its target.
  using TBodyReader = std::function<void(const QByteArray &Body)>;

  // Address: scheme and host, with an optional port and base path
  // ("https://server", "http://server:8081/tarnwick"). An address without a
  // scheme is read as http://, one without a port gets the default port 8080
  // (TServerAddress).
  TWebClient(const QString &address, const QString &username, const QString &password,
             const TWebClientTimeouts &defaultTimeouts = TWebClientTimeouts{});
  ~TWebClient() override;
  TWebClient(const TWebClient &) = delete;
  TWebClient &operator=(const TWebClient &) = delete;

  // IWebClient
  using IWebClient::SendEvent;
  const TSystemInfo *GetSystemInfo() override;
  void SendEvent(const QString &resource, const QString &objectClass, const QString &value) override;
  QString GetJson(const QString &resource, const TURLParams &params) override;
  THTTPResponse PostJson(const QString &resource, const TURLParams &params, const QString &body) override;
  TWebClientTimeouts Timeouts() const override;
  void SetTimeouts(const TWebClientTimeouts &timeouts) override;
  void ForgetConnection() override;

  // GET with Accept "application/json". On 200 the reply is read into Obj
  // and the result is true; on 404 the result is false and Obj is untouched.
  template <class R> bool Get(const QString &resource, const TURLParams &params, R &obj)
  {
    return GetBody(resource, params, [&obj](const QByteArray &Body) { ReadResponse(Body, obj); });
  }
  // POST / PUT the record Send written as JSON, Content-Type
  // "application/json". With a Receive record the request accepts
  // "application/json" and the 200 reply is read into it; without, it
  // accepts "*/*".
  template <class S> THTTPResponse Post(const QString &resource, const TURLParams &params, const S &send)
  {
    return SendBody("POST", resource, params, Writer(send), {});
  }
  template <class S, class R>
  THTTPResponse Post(const QString &resource, const TURLParams &params, const S &send, R &receive)
  {
    return SendBody("POST", resource, params, Writer(send), Reader(receive));
  }
  template <class S> THTTPResponse Put(const QString &resource, const TURLParams &params, const S &send)
  {
    return SendBody("PUT", resource, params, Writer(send), {});
  }
  template <class S, class R>
  THTTPResponse Put(const QString &resource, const TURLParams &params, const S &send, R &receive)
  {
    return SendBody("PUT", resource, params, Writer(send), Reader(receive));
  }
  THTTPResponse PutJson(const QString &resource, const TURLParams &params, const QString &body);
  void Delete(const QString &resource, const TURLParams &params);

  // State, for diagnostics and tests.
  QString Address() const { return fAddress; }
  TAuthenticationType Authentication() const { return fAuthentication; }
  TWebClientTimeouts DefaultTimeouts() const { return fDefaultTimeouts; }

  // URL building. NormaliseAddress reads the address as every part of the
  // program does (TServerAddress::ForRequests: "http://" when it names no
  // scheme, ":8080" when it names no port). JoinPath percent-encodes Resource segment by segment and puts
  // it under Base with exactly one "/" between them and none at the end.
  // BuildQuery encodes the non-empty parameters as "?k=v&k=v" (or "").
  static QString NormaliseAddress(const QString &address);
  static QString JoinPath(const QString &base, const QString &resource);
  static QString BuildQuery(const TURLParams &params);
  QString BuildURL(const QString &resource, const TURLParams &params) const;

  // A reply body read into a record (UTF-8 JSON object). Raises the
  // serializer's errors ("Invalid body" for an empty body).
  template <class R> static void ReadResponse(const QByteArray &body, R &obj) { TJsonSerializer::Read(body, obj); }

protected:
  // The operations above on body writers and readers.
  bool GetBody(const QString &resource, const TURLParams &params, const TBodyReader &read);
  THTTPResponse SendBody(const QByteArray &method, const QString &resource, const TURLParams &params,
                         const TBodyWriter &body, const TBodyReader &receive);

  // Run Request under the current authentication, escalating on 401 and
  // fetching (or renewing) the token when needed; returns the 200 response or
  // raises. Request may run more than once: it must build its request afresh
  // every time, body included.
  THTTPResponse ExecuteRequest(const TRequest &request);

private:
  // The record is written afresh for every attempt.
  template <class S> static TBodyWriter Writer(const S &send)
  {
    return [&send] { return TJsonSerializer::WriteBytes(send); };
  }
  template <class R> static TBodyReader Reader(R &receive)
  {
    return [&receive](const QByteArray &Body) { ReadResponse(Body, receive); };
  }

  void FetchToken();
  void SetAuthorization(TAuthenticationType mode);
  void UseShortTimeouts();
  void RestoreTimeouts();

  std::unique_ptr<TSystemInfo> fSystemInfo;
  std::unique_ptr<TWebClientEngine> fClient;
  QString fAddress;
  QString fUsername;
  QString fPassword;
  QString fToken;
  TAuthenticationType fAuthentication = TAuthenticationType::atNone;
  TWebClientTimeouts fDefaultTimeouts;
};
