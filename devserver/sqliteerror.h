#pragma once

#include <stdexcept>
#include <string>

// A failure reported by SQLite, with its result code (for example
// SQLITE_CONSTRAINT when a unique key is already taken).
class ESqliteError : public std::runtime_error
{
public:
  ESqliteError(const std::string &message, int code) : std::runtime_error(message), fCode(code) {}
  int Code() const { return fCode; }

private:
  int fCode;
};
