// Failures of reading, writing, importing or exporting ".reg" files.
#pragma once

#include "windows/registry/RegistryExceptions.h"

namespace windows::registry {

class RegFileException : public RegistryException {
 public:
  using RegistryException::RegistryException;
};

}  // namespace windows::registry
