#pragma once

#include <stdexcept>
#include <string>

// Fixed-point arithmetic whose result does not fit (overflow) or has no value
// (division by zero). Never a silent wrap-around.
class EArithmeticError : public std::runtime_error
{
public:
  explicit EArithmeticError(const std::string &message);
};
