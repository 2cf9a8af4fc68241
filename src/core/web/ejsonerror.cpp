#include "web/ejsonerror.h"

EJsonError::EJsonError(const std::string &message) : std::runtime_error(message) {}
