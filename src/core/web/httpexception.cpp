#include "httpexception.h"

namespace {
std::string Message(const THTTPResponse &Response)
{
  return "HTTP Error " + std::to_string(Response.StatusCode) + " " + Response.ReasonPhrase.toStdString();
}
}  // namespace

EHTTPException::EHTTPException(const THTTPResponse &Response)
  : std::runtime_error(Message(Response))
  , fStatusCode(Response.StatusCode)
{}
