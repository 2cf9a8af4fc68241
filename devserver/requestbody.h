#pragma once

#include "apierror.h"
#include "httprequest.h"
#include "web/jsonserializer.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

// Reads a request body into a wire record with the core's serializer, after
// checking what the serializer itself lets pass: the body must be JSON (not
// just any text), of the right kind, and name every property of the record
// with a non-null value (the serializer would leave a missing one at 0, and a
// booking of 0 is not what the sender meant). Before any tree is built, the
// body is walked once and refused when it nests deeper than the serializer
// reads (TJsonSerializer::kMaxDepth) or has more than kMaxValues values, so
// the memory a body takes stays a small multiple of its size. Refusals are
// EApiError 400. (That the body is declared application/json is checked
// before it is read, by the HTTP layer.)
class TRequestBody
{
public:
  // Values (each scalar, object and array) in one body: a stock-location
  // booking of 2,500 lines; the app sends one line at a time.
  static constexpr std::size_t kMaxValues = 10'000;

  template <class R> static R Read(const THttpRequest &req)
  {
    const nlohmann::json tree = Parse(req);
    if (!tree.is_object())
      throw EApiError::BadRequest(std::string("The body must be a JSON object, not ") + tree.type_name());
    RequireKeys<R>(tree, "");
    R record;
    ReadChecked([&] { TJsonSerializer::Read(req.Body, record); });
    return record;
  }

  // A JSON array of records.
  template <class R> static std::vector<R> ReadList(const THttpRequest &req)
  {
    const nlohmann::json tree = Parse(req);
    if (!tree.is_array())
      throw EApiError::BadRequest(std::string("The body must be a JSON array, not ") + tree.type_name());
    for (std::size_t i = 0; i < tree.size(); ++i) {
      if (!tree[i].is_object())
        throw EApiError::BadRequest("Item " + std::to_string(i) + " of the body must be a JSON object");
      RequireKeys<R>(tree[i], "item " + std::to_string(i) + ": ");
    }
    // The array is now known to be well-formed, so wrapping it as the list
    // member of a holder record cannot change its meaning, and the serializer
    // reads every number exactly from its text.
    THolder<R> holder;
    ReadChecked([&] { TJsonSerializer::Read("{\"Items\":" + req.Body + "}", holder); });
    return std::move(holder.Items);
  }

private:
  template <class R> struct THolder
  {
    std::vector<R> Items;
    static constexpr std::string_view kTypeName = "Body";
    template <class Self, class Visitor> static void Fields(Self &self, Visitor &&field)
    {
      field("Items", "Items", self.Items);
    }
  };

  template <class R> static void RequireKeys(const nlohmann::json &object, const std::string &where)
  {
    R probe;
    R::Fields(probe, [&](std::string_view key, std::string_view, const auto &) {
      const auto it = object.find(std::string(key));
      if (it == object.end() || it->is_null())
        throw EApiError::BadRequest(where + "the body has no value for \"" + std::string(key) + "\"");
    });
  }

  static nlohmann::json Parse(const THttpRequest &req);
  static void ReadChecked(const std::function<void()> &read);
};
