#pragma once

#include "httpresponse.h"

#include <QString>

#include <stdexcept>

// A request that the server answered with a final status other than 200.
// The message reads "HTTP Error <code> <reason phrase>", followed by ": " and
// the server's own reason when the body of the refusal gives one
// (TServerMessage::FromErrorBody): "HTTP Error 409 Conflict: Location A01-01
// holds 2 of product 101: cannot take away 5". The reason phrase and the
// server's reason are cleaned and bounded like every text a server sends.
class EHTTPException : public std::runtime_error
{
public:
  explicit EHTTPException(const THTTPResponse &response);

  int StatusCode() const { return fStatusCode; }
  // "HTTP Error <code> <reason phrase>", without the server's reason.
  QString StatusText() const { return fStatusText; }
  // The server's reason, or an empty text when its answer gave none.
  QString ServerMessage() const { return fServerMessage; }

private:
  EHTTPException(const THTTPResponse &response, const QString &statusText, const QString &serverMessage);

  int fStatusCode;
  QString fStatusText;
  QString fServerMessage;
};
