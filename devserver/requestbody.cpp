#include "requestbody.h"

#include "values/econverterror.h"
#include "web/ejsonerror.h"

nlohmann::json TRequestBody::Parse(const THttpRequest &req)
{
  if (req.Body.empty())
    throw TApiError::BadRequest("The request has no body");
  try {
    return nlohmann::json::parse(req.Body);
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
