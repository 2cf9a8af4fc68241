#include "jsonreply.h"

#include "httpresponse.h"

#include <nlohmann/json.hpp>

void TJsonReply::Send(THttpResponse &res, const std::string &json)
{
  res.Status = 200;
  res.ContentType = "application/json; charset=utf-8";
  res.Body = json;
}

void TJsonReply::Error(THttpResponse &res, int status, const std::string &message)
{
  nlohmann::ordered_json body = {{"status", status}, {"error", Reason(status)}, {"message", message}};
  res.Status = status;
  res.ContentType = "application/json; charset=utf-8";
  // Replace invalid UTF-8 (from a client's bytes quoted in a message) rather than fail.
  res.Body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string TJsonReply::Reason(int status)
{
  switch (status) {
  case 200: return "OK";
  case 400: return "Bad Request";
  case 401: return "Unauthorized";
  case 403: return "Forbidden";
  case 404: return "Not Found";
  case 405: return "Method Not Allowed";
  case 409: return "Conflict";
  case 411: return "Length Required";
  case 413: return "Payload Too Large";
  case 414: return "URI Too Long";
  case 415: return "Unsupported Media Type";
  case 421: return "Misdirected Request";
  case 422: return "Unprocessable Entity";
  case 500: return "Internal Server Error";
  case 503: return "Service Unavailable";
  default: return status < 500 ? "Client Error" : "Server Error";
  }
}
