#include "httpnotfoundexception.h"

EHTTPNotFoundException::EHTTPNotFoundException(const THTTPResponse &Response) : EHTTPException(Response) {}
