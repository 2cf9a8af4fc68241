#include "webclienterror.h"

EWebClientError::EWebClientError(TWebClientErrorKind Kind, int EngineCode, const std::string &Message)
  : std::runtime_error(Message)
  , fKind(Kind)
  , fEngineCode(EngineCode)
{}
