#include "web/ejsonerror.h"

EJsonError::EJsonError(const std::string &message) : std::runtime_error(message) {}

EJsonError EJsonError::TooManyItems(std::size_t limit)
{
  return EJsonError("The reply has more than " + std::to_string(limit) + " list items");
}

EJsonError EJsonError::TooDeep(std::size_t limit)
{
  return EJsonError("The reply is nested more than " + std::to_string(limit) + " levels deep");
}
