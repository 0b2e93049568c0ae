// Names of the predefined root keys, long ("HKEY_CURRENT_USER") or short ("HKCU").
#pragma once

#include <string>

#include "platform/win32.h"

namespace windows::registry {

class RegistryKeyNameConverter {
 public:
  // Knows either the long names or the short ones, not both.
  explicit RegistryKeyNameConverter(bool shortNames);

  // The name of a predefined root. Throws RegistryException for any other handle.
  std::string toString(HKEY root) const;
  // The root of a name, compared exactly. Throws RegistryException for an unknown name.
  HKEY fromString(const std::string& name) const;

 private:
  bool _shortNames;
};

}  // namespace windows::registry
