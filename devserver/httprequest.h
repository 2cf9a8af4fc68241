#pragma once

#include <string>
#include <utility>
#include <vector>

// One request as the routes see it: the HTTP layer fills it in once the whole
// body has arrived. Header names compare without regard to case; the path and
// the query are already percent-decoded.
struct THttpRequest
{
  std::string Method;
  std::string Path;
  std::vector<std::pair<std::string, std::string>> Query;
  std::vector<std::pair<std::string, std::string>> Headers;
  std::string Body;
  // The path's variable segments, in order, once a route has matched.
  std::vector<std::string> Matches;

  bool HasHeader(const std::string &name) const;
  std::string Header(const std::string &name) const;
  // How often the header was sent.
  std::size_t HeaderCount(const std::string &name) const;
  bool HasParam(const std::string &name) const;
  // The first value of the query parameter, empty when absent.
  std::string Param(const std::string &name) const;
  // The path followed by the query, both percent-encoded again, as the
  // request log shows it: a space, a control or a non-ASCII character is
  // never written as itself, so a path can never look like more fields.
  std::string Target() const;
};
