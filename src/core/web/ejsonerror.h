#pragma once

#include <stdexcept>
#include <string>

// Failure of the JSON record serializer: an empty body ("Invalid body"), a
// document that is not the expected kind, malformed JSON (the parser's own
// message), or a member whose value does not fit its property.
class EJsonError : public std::runtime_error
{
public:
  explicit EJsonError(const std::string &message);
};
