#pragma once

#include <stdexcept>
#include <string>

// The settings file could not be read, parsed or written. The message names
// the file and carries the reader's, parser's or writer's own error text.
class EConfigFileError : public std::runtime_error
{
public:
  explicit EConfigFileError(const std::string &message);
};
