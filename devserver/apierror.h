#pragma once

#include <stdexcept>
#include <string>

// A request that the server refuses: the HTTP status to answer with and a
// message for the JSON error body. Thrown by the store and the routes; the
// routes turn it into the reply.
class EApiError : public std::runtime_error
{
public:
  EApiError(int status, const std::string &message) : std::runtime_error(message), fStatus(status) {}

  int Status() const { return fStatus; }

  static EApiError BadRequest(const std::string &message) { return {400, message}; }
  static EApiError NotFound(const std::string &message) { return {404, message}; }
  static EApiError Conflict(const std::string &message) { return {409, message}; }
  static EApiError Unprocessable(const std::string &message) { return {422, message}; }

private:
  int fStatus;
};
