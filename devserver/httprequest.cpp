#include "httprequest.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

bool SameName(const std::string &a, const std::string &b)
{
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// Percent-encodes every byte but ASCII letters, digits and `keep`: no space,
// control or non-ASCII byte is left.
void AppendEncoded(std::string &out, const std::string &text, std::string_view keep)
{
  static const char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : text) {
    if (std::isalnum(c) || keep.find(static_cast<char>(c)) != std::string_view::npos) {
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

std::size_t THttpRequest::HeaderCount(const std::string &name) const
{
  return static_cast<std::size_t>(
    std::count_if(Headers.begin(), Headers.end(), [&](const auto &h) { return SameName(h.first, name); }));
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
  std::string target;
  AppendEncoded(target, Path, "-._~/!$'()*+,;=:@");
  char separator = '?';
  for (const auto &[key, value] : Query) {
    target += separator;
    AppendEncoded(target, key, "-._~,");
    target += '=';
    AppendEncoded(target, value, "-._~,");
    separator = '&';
  }
  return target;
}
