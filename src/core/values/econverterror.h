#pragma once

#include <stdexcept>
#include <string>

// A text or number that cannot be converted to the wanted type: not a number
// at all, or a value outside the type's range. The message names the text.
class EConvertError : public std::runtime_error
{
public:
  explicit EConvertError(const std::string &message);
};
