#include "webclienterror.h"

EWebClientError::EWebClientError(TWebClientErrorKind kind, int engineCode, const std::string &message,
                                 bool requestMayHaveLeft)
  : std::runtime_error(message)
  , fKind(kind)
  , fEngineCode(engineCode)
  , fRequestMayHaveLeft(requestMayHaveLeft)
{}
