// An open registry key, the handle that readers and writers work on.
#pragma once

#include <string>

#include "platform/win32.h"

namespace windows::registry {

class RegistryKey {
 public:
  // Closes the key.
  virtual ~RegistryKey() = default;
  // The open handle.
  virtual HKEY getKey() const = 0;
  // The predefined root the key lies below.
  virtual HKEY getRoot() const = 0;
  // The path below the root, as given.
  virtual const std::string& getPath() const = 0;
  // The full name with the root's long name, used in every message about the key.
  virtual const std::string& getName() const = 0;
};

}  // namespace windows::registry
