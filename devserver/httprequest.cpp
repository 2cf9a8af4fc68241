#include "httprequest.h"

#include <algorithm>
#include <cctype>

namespace {

bool SameName(const std::string &a, const std::string &b)
{
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

void AppendEncoded(std::string &out, const std::string &text)
{
  static const char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == ',') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
}

}  // namespace

bool THttpRequest::HasHeader(const std::string &name) const
{
  return std::any_of(Headers.begin(), Headers.end(), [&](const auto &h) { return SameName(h.first, name); });
}

std::string THttpRequest::Header(const std::string &name) const
{
  for (const auto &[key, value] : Headers)
    if (SameName(key, name))
      return value;
  return {};
}

bool THttpRequest::HasParam(const std::string &name) const
{
  return std::any_of(Query.begin(), Query.end(), [&](const auto &p) { return p.first == name; });
}

std::string THttpRequest::Param(const std::string &name) const
{
  for (const auto &[key, value] : Query)
    if (key == name)
      return value;
  return {};
}

std::string THttpRequest::Target() const
{
  std::string target = Path;
  char separator = '?';
  for (const auto &[key, value] : Query) {
    target += separator;
    AppendEncoded(target, key);
    target += '=';
    AppendEncoded(target, value);
    separator = '&';
  }
  return target;
}
