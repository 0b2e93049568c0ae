// Temporary registry stores.
#include "support/TempRegistry.h"

#include <stdexcept>

#include "platform/win32.h"
#include "windows/registry/RegFileParser.h"
#include "windows/registry/RegistryTree.h"

namespace testing_support {

// _directory is declared before _storePath, so it is constructed first and file() is valid here.
// The store file lives inside the temporary directory and is removed with it after closeStore.
TempRegistry::TempRegistry() : _storePath(_directory.file("registry.db")) {
  if (platform::registry::openStore(_storePath) != ERROR_SUCCESS) {
    throw std::runtime_error("cannot open the registry store " + _storePath);
  }
}

TempRegistry::~TempRegistry() { platform::registry::closeStore(); }

void TempRegistry::import(const std::string& regFile) const {
  // A name without '/' is looked up in the test data: "base.reg" becomes VESTREL_TEST_DATA
  // "/registry/base.reg". Any path with a slash is used as given.
  const std::string path =
      regFile.find('/') == std::string::npos ? VESTREL_TEST_DATA "/registry/" + regFile : regFile;
  windows::registry::applyRegFile(windows::registry::parseRegFile(readFile(path)));
}

}  // namespace testing_support
