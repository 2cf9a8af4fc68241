#include "httpexception.h"

#include "servermessage.h"

namespace {

QString StatusLine(const THTTPResponse &response)
{
  return QStringLiteral("HTTP Error ") + QString::number(response.StatusCode) + QLatin1Char(' ') +
    TServerMessage::Clean(response.ReasonPhrase);
}

std::string Message(const QString &statusText, const QString &serverMessage)
{
  // Without a reason phrase (HTTP/2 has none) the status text ends in a blank.
  return (serverMessage.isEmpty() ? statusText : statusText.trimmed() + QStringLiteral(": ") + serverMessage)
    .toStdString();
}

}  // namespace

EHTTPException::EHTTPException(const THTTPResponse &response)
  : EHTTPException(response, StatusLine(response), TServerMessage::FromErrorBody(response.Body, response.ReasonPhrase))
{}

EHTTPException::EHTTPException(const THTTPResponse &response, const QString &statusText, const QString &serverMessage)
  : std::runtime_error(Message(statusText, serverMessage))
  , fStatusCode(response.StatusCode)
  , fStatusText(statusText)
  , fServerMessage(serverMessage)
{}
