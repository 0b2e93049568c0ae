// Temporary registry stores.
#include "support/TempRegistry.h"

#include <stdexcept>

#include "platform/win32.h"

namespace testing_support {

TempRegistry::TempRegistry() : _storePath(_directory.file("registry.db")) {
  if (platform::registry::openStore(_storePath) != ERROR_SUCCESS) {
    throw std::runtime_error("cannot open the registry store " + _storePath);
  }
}

TempRegistry::~TempRegistry() { platform::registry::closeStore(); }

}  // namespace testing_support
