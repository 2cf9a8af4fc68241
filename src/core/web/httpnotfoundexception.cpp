#include "httpnotfoundexception.h"

EHTTPNotFoundException::EHTTPNotFoundException(const THTTPResponse &response) : EHTTPException(response) {}
