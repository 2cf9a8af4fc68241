#pragma once

#include "httpexception.h"

// A request that the server answered with 404: the requested item does not
// exist. Fetch operations turn it into an empty result.
class EHTTPNotFoundException : public EHTTPException
{
public:
  explicit EHTTPNotFoundException(const THTTPResponse &response);
};
