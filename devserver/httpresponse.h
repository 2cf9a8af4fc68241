#pragma once

#include <string>
#include <utility>
#include <vector>

// What a request's Basic credentials turned out to be, for the HTTP layer's
// password-guessing brake: None when none were sent or none were checked.
enum class TCredentialCheck { None, Right, Wrong };

// One reply as the routes build it; the HTTP layer sends it whole (there is
// no partial content and no range handling).
struct THttpResponse
{
  int Status = 0;  // 0: nothing answered yet
  std::string ContentType;
  std::string Body;
  // Further headers (Allow, WWW-Authenticate); the HTTP layer adds the rest.
  std::vector<std::pair<std::string, std::string>> Headers;
  TCredentialCheck Credentials = TCredentialCheck::None;

  void SetHeader(const std::string &name, const std::string &value) { Headers.emplace_back(name, value); }
};
