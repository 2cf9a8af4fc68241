#include "settings/epasswordstoreerror.h"

EPasswordStoreError::EPasswordStoreError(const std::string &message) : std::runtime_error(message) {}
