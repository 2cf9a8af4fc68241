#pragma once

#include <QByteArray>
#include <QString>

// The outcome of one HTTP exchange: the final status code, the reason phrase
// of the status line (empty when the server sent none, as HTTP/2 does) and
// the body bytes as received.
struct THTTPResponse
{
  int StatusCode = 0;
  QString ReasonPhrase;
  QByteArray Body;

  // The body decoded as UTF-8.
  QString ContentAsString() const { return QString::fromUtf8(Body); }
};
