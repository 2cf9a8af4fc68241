#include "settings/econfigfileerror.h"

EConfigFileError::EConfigFileError(const std::string &message) : std::runtime_error(message) {}
