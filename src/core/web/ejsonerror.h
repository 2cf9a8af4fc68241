#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

// Failure of the JSON record serializer: an empty body ("Invalid body"), a
// document that is not the expected kind, malformed JSON (the parser's own
// message), a member whose value does not fit its property, or a reply with
// more list items than the client takes in, or nested deeper than it reads.
class EJsonError : public std::runtime_error
{
public:
  explicit EJsonError(const std::string &message);

  // "The reply has more than <limit> list items": the reading stopped at the
  // first item over the limit.
  static EJsonError TooManyItems(std::size_t limit);
  // "The reply is nested more than <limit> levels deep": the reading stopped
  // at the first value that deep.
  static EJsonError TooDeep(std::size_t limit);
};
