#pragma once

#include "httpresponse.h"

#include <stdexcept>

// A request that the server answered with a final status other than 200.
// The message reads "HTTP Error <code> <reason phrase>".
class EHTTPException : public std::runtime_error
{
public:
  explicit EHTTPException(const THTTPResponse &response);

  int StatusCode() const { return fStatusCode; }

private:
  int fStatusCode;
};
