#include "requestbody.h"

#include "web/econverterror.h"
#include "web/ejsonerror.h"

#include <cctype>

nlohmann::json TRequestBody::Parse(const httplib::Request &req)
{
  if (req.has_header("Content-Type")) {
    std::string type = req.get_header_value("Content-Type");
    type = type.substr(0, type.find(';'));
    while (!type.empty() && type.back() == ' ')
      type.pop_back();
    for (char &c : type)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (type != "application/json")
      throw TApiError(415, "The body must be sent as application/json, not " + type);
  }
  if (req.body.empty())
    throw TApiError::BadRequest("The request has no body");
  try {
    return nlohmann::json::parse(req.body);
  } catch (const nlohmann::json::exception &e) {
    throw TApiError::BadRequest(std::string("The body is not valid JSON: ") + e.what());
  }
}

void TRequestBody::ReadChecked(const std::function<void()> &read)
{
  try {
    read();
  } catch (const EJsonError &e) {
    throw TApiError::BadRequest(e.what());
  } catch (const EConvertError &e) {
    throw TApiError::BadRequest(e.what());
  }
}
