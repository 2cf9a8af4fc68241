#include "values/econverterror.h"

EConvertError::EConvertError(const std::string &message) : std::runtime_error(message) {}
