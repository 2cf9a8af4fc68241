#pragma once

#include <stdexcept>
#include <string>

// The server password could not be put into (or taken out of) the Secret
// Service while saving. The settings file itself has been written by then,
// without the password, and the password is still held in memory.
class EPasswordStoreError : public std::runtime_error
{
public:
  explicit EPasswordStoreError(const std::string &message);
};
