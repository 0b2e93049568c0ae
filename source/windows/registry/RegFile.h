// The content of a ".reg" file: keys to create or delete, values to set or delete.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "windows/registry/RegistryValue.h"

namespace windows::registry {

struct RegFileValue {
  RegistryValue value;  // only the name counts when remove is set
  bool remove = false;  // "name"=-

  bool operator==(const RegFileValue&) const = default;
};

struct RegFileKey {
  HKEY root = nullptr;
  std::string path;     // below the root, without leading or trailing backslash
  bool remove = false;  // [-KEY]: the key with everything below it
  std::vector<RegFileValue> values;
  std::size_t line = 0;  // where the key's section begins, for messages; 0 when not read

  bool operator==(const RegFileKey& other) const {
    return root == other.root && path == other.path && remove == other.remove &&
           values == other.values;
  }
};

struct RegFile {
  std::vector<RegFileKey> keys;
};

// A full key name split into its root and path: the root long ("HKEY_CURRENT_USER") or
// short ("HKCU", "HKU" too), in any case; trailing backslashes dropped. None when the
// root is unknown or the path starts with a backslash.
struct KeyName {
  HKEY root;
  std::string path;
};
std::optional<KeyName> parseKeyName(const std::string& fullName);

}  // namespace windows::registry
