// One registry value with its type and raw data.
#pragma once

#include <string>

#include "platform/win32.h"

namespace windows::registry {

struct RegistryValue {
  std::string name;  // empty: the key's default value
  DWORD type = REG_NONE;
  std::string data;  // the bytes as stored; strings with their terminating zero

  bool operator==(const RegistryValue&) const = default;
};

}  // namespace windows::registry
