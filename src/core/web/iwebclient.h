#pragma once

#include "httpresponse.h"
#include "urlparam.h"
#include "webclienttimeouts.h"
#include "web/jsonserializer.h"

#include <QString>

class TSystemInfo;

// The server connection as the rest of the program sees it: the server's
// self-description, event posts and raw JSON exchanges. Implemented by
// TWebClient; extended by IWebMobileClient with the mobile operations.
//
// Failures are exceptions: EHTTPNotFoundException for 404, EHTTPException
// for any other final status but 200, EWebClientError for the engine's own
// failures (no connection, time-out, unknown host).
class IWebClient
{
public:
  virtual ~IWebClient() = default;

  // The server's description from "/api/system", fetched once and kept by
  // the client (nullptr when the server has none: 404). On success the
  // client switches to the authentication mode that the server names.
  virtual const TSystemInfo *GetSystemInfo() = 0;

  // POST the JSON text Value to Resource (no query) with the header
  // "ObjectClass" set to ObjectClass, with 2-second time-outs.
  virtual void SendEvent(const QString &resource, const QString &objectClass, const QString &value) = 0;

  // The same with a record written as JSON; "ObjectClass" is the record's
  // qualified class name ("Web.TWebScanItem").
  template <class R> void SendEvent(const QString &resource, const R &obj)
  {
    SendEvent(resource, QStringLiteral("Web.") + QString::fromLatin1(R::kTypeName),
              QString::fromStdString(TJsonSerializer::Write(obj)));
  }

  // GET Resource and return the 200 reply body decoded as UTF-8.
  virtual QString GetJson(const QString &resource, const TURLParams &params) = 0;

  // POST the JSON text Body; returns the 200 response.
  virtual THTTPResponse PostJson(const QString &resource, const TURLParams &params, const QString &body) = 0;

  // The limits of the exchanges that follow. The request runner shortens
  // them for probes and background fetches and puts them back afterwards.
  virtual TWebClientTimeouts Timeouts() const = 0;
  virtual void SetTimeouts(const TWebClientTimeouts &timeouts) = 0;

  // The next exchange goes out on a new connection, not on one kept alive
  // from before (after an outage that one may be dead).
  virtual void ForgetConnection() = 0;
};
