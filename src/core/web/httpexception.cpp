#include "httpexception.h"

namespace {
std::string Message(const THTTPResponse &response)
{
  return "HTTP Error " + std::to_string(response.StatusCode) + " " + response.ReasonPhrase.toStdString();
}
}  // namespace

EHTTPException::EHTTPException(const THTTPResponse &response)
  : std::runtime_error(Message(response))
  , fStatusCode(response.StatusCode)
{}
