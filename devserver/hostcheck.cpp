#include "hostcheck.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

std::string Lower(std::string text)
{
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool IsIpv4(const std::string &text)
{
  in_addr address{};
  return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

bool IsIpv6(const std::string &text)
{
  in6_addr address{};
  return inet_pton(AF_INET6, text.c_str(), &address) == 1;
}

// Splits "name:port", "[v6]:port", "name" or "[v6]"; false when malformed.
bool SplitHost(const std::string &host, std::string &name, int &port)
{
  std::string rest;
  if (!host.empty() && host.front() == '[') {
    const std::size_t close = host.find(']');
    if (close == std::string::npos || !IsIpv6(host.substr(1, close - 1)))
      return false;
    name = host.substr(1, close - 1);
    rest = host.substr(close + 1);
  } else {
    const std::size_t colon = host.find(':');
    name = host.substr(0, colon);
    rest = colon == std::string::npos ? std::string() : host.substr(colon);
  }
  if (name.empty())
    return false;
  if (rest.empty()) {
    port = 80;
    return true;
  }
  if (rest.front() != ':' || rest.size() < 2 || rest.size() > 6)
    return false;
  const char *end = rest.data() + rest.size();
  const auto [ptr, ec] = std::from_chars(rest.data() + 1, end, port);
  return ec == std::errc() && ptr == end && port > 0 && port <= 65535;
}

}  // namespace

THostCheck::THostCheck(std::string bindAddress, int port) : fBind(Lower(std::move(bindAddress))), fPort(port)
{
  if (fBind.size() > 2 && fBind.front() == '[' && fBind.back() == ']')
    fBind = fBind.substr(1, fBind.size() - 2);
  fWildcard = fBind.empty() || fBind == "0.0.0.0" || fBind == "::";
}

bool THostCheck::Allows(const std::string &host) const
{
  std::string name;
  int port = 0;
  if (!SplitHost(Lower(host), name, port) || port != fPort)
    return false;
  if (name == "localhost" || name == fBind)
    return true;
  if (fWildcard)
    return IsIpv4(name) || IsIpv6(name);
  if (fBind == "localhost")
    return name == "127.0.0.1" || name == "::1";
  // Another spelling of the bound IPv6 address ("0:0:0:0:0:0:0:1" for "::1").
  in6_addr a{}, b{};
  return inet_pton(AF_INET6, name.c_str(), &a) == 1 && inet_pton(AF_INET6, fBind.c_str(), &b) == 1 &&
    std::equal(a.s6_addr, a.s6_addr + 16, b.s6_addr);
}

std::string THostCheck::Expected() const
{
  const std::string port = ":" + std::to_string(fPort);
  if (fWildcard)
    return "an IP address of this machine or localhost, with port " + std::to_string(fPort);
  const std::string bound = fBind.find(':') != std::string::npos ? "[" + fBind + "]" : fBind;
  if (bound == "localhost")
    return "localhost" + port + ", 127.0.0.1" + port + " or [::1]" + port;
  return bound + port + " or localhost" + port;
}
