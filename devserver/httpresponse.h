#pragma once

#include <string>
#include <utility>
#include <vector>

// One reply as the routes build it; the HTTP layer sends it whole (there is
// no partial content and no range handling).
struct THttpResponse
{
  int Status = 0;  // 0: nothing answered yet
  std::string ContentType;
  std::string Body;
  // Further headers (Allow, WWW-Authenticate); the HTTP layer adds the rest.
  std::vector<std::pair<std::string, std::string>> Headers;

  void SetHeader(const std::string &name, const std::string &value) { Headers.emplace_back(name, value); }
};
