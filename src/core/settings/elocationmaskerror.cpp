#include "settings/elocationmaskerror.h"

ELocationMaskError::ELocationMaskError(const std::string &message, const QString &engineMessage)
  : std::runtime_error(message)
  , fEngineMessage(engineMessage)
{}
