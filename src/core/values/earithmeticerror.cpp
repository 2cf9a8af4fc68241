#include "values/earithmeticerror.h"

EArithmeticError::EArithmeticError(const std::string &message) : std::runtime_error(message) {}
