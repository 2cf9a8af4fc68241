#include "web/ejsonerror.h"

EJsonError::EJsonError(const std::string &message) : std::runtime_error(message) {}

EJsonError EJsonError::TooManyItems(std::size_t limit)
{
  return EJsonError("The reply has more than " + std::to_string(limit) + " list items");
}
