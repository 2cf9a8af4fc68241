#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>

// Small JSON reading helpers for the replies that the client examines itself
// (the token reply, the picking report's result). Members are found by their
// exact name; the errors read like those of the record reader.
namespace WebClientJson {

// The body decoded as UTF-8 and parsed; a body that is not JSON gives null,
// so that every member looked up in it is "not found". A body of more than
// TJsonSerializer::kMaxListItems values (list items, members and the values
// inside them, all counted) raises EJsonError::TooManyItems while it is read.
nlohmann::json ParseOrNull(const QByteArray &body);

// The member Name of Object. Raises "Value 'Name' not found" when Object is
// not an object or has no such member.
const nlohmann::json &Member(const nlohmann::json &object, const char *name);

// Member read as a text / a whole number. A value of another JSON kind
// raises a conversion error naming the kind found and the type wanted.
QString StringMember(const nlohmann::json &object, const char *name);
std::int64_t IntegerMember(const nlohmann::json &object, const char *name);

// The JSON kind of a value as written in errors: "null", "string", ...
const char *KindName(const nlohmann::json &value);

}  // namespace WebClientJson
