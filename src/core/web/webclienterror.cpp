#include "webclienterror.h"

EWebClientError::EWebClientError(TWebClientErrorKind kind, int engineCode, const std::string &message)
  : std::runtime_error(message)
  , fKind(kind)
  , fEngineCode(engineCode)
{}
