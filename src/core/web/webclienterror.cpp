#include "webclienterror.h"

EWebClientError::EWebClientError(int EngineCode, const std::string &Message)
  : std::runtime_error(Message), fEngineCode(EngineCode)
{
}
