#include "webclientjson.h"

#include "web/jsonserializer.h"

#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>

namespace WebClientJson {

nlohmann::json ParseOrNull(const QByteArray &body)
{
  // The tree holds every value, so every value counts, and the parse stops
  // at the first one over the limit rather than after the whole tree is
  // built; so does the first object or array nested too deep.
  std::size_t values = 0;
  const auto count = [&values](int depth, nlohmann::json::parse_event_t event, nlohmann::json &) {
    using TEvent = nlohmann::json::parse_event_t;
    if ((event == TEvent::object_start || event == TEvent::array_start) &&
        std::size_t(depth) >= TJsonSerializer::kMaxDepth)
      throw EJsonError::TooDeep(TJsonSerializer::kMaxDepth);
    if ((event == TEvent::value || event == TEvent::object_start || event == TEvent::array_start) &&
        ++values > TJsonSerializer::kMaxListItems)
      throw EJsonError::TooManyItems(TJsonSerializer::kMaxListItems);
    return true;
  };
  nlohmann::json value = nlohmann::json::parse(body.begin(), body.end(), count,
                                               /*allow_exceptions=*/false);
  if (value.is_discarded())
    return nullptr;
  return value;
}

const nlohmann::json &Member(const nlohmann::json &object, const char *name)
{
  if (object.is_object()) {
    const auto it = object.find(name);
    if (it != object.end())
      return *it;
  }
  throw std::runtime_error(std::string("Value '") + name + "' not found");
}

const char *KindName(const nlohmann::json &value)
{
  switch (value.type()) {
  case nlohmann::json::value_t::null: return "null";
  case nlohmann::json::value_t::object: return "object";
  case nlohmann::json::value_t::array: return "array";
  case nlohmann::json::value_t::string: return "string";
  case nlohmann::json::value_t::boolean: return "boolean";
  case nlohmann::json::value_t::number_integer:
  case nlohmann::json::value_t::number_unsigned: return "integer number";
  case nlohmann::json::value_t::number_float: return "fractional number";
  default: return "unknown";
  }
}

namespace {
[[noreturn]] void ConversionError(const nlohmann::json &value, const char *name, const char *wanted)
{
  throw std::runtime_error(std::string("Cannot convert JSON ") + KindName(value) + " value '" + name + "' to " +
                           wanted);
}
}  // namespace

QString StringMember(const nlohmann::json &object, const char *name)
{
  const nlohmann::json &value = Member(object, name);
  if (!value.is_string())
    ConversionError(value, name, "text");
  return QString::fromStdString(value.get_ref<const std::string &>());
}

std::int64_t IntegerMember(const nlohmann::json &object, const char *name)
{
  const nlohmann::json &value = Member(object, name);
  if (value.is_number_integer() && !value.is_number_unsigned())
    return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return static_cast<std::int64_t>(u);
  }
  ConversionError(value, name, "integer");
}

}  // namespace WebClientJson
