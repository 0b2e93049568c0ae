// Checking keys and values against the registry's limits before anything is changed.
#include "windows/registry/RegistryLimits.h"

#include "windows/registry/RegistryKeyNameConverter.h"

namespace windows::registry {

// The root check comes first, so those two roots are refused even for an empty path; an empty path
// passes only when creating.
std::optional<std::string> keyRefusal(HKEY root, const std::string& path, bool remove) {
  if (root == HKEY_PERFORMANCE_DATA || root == HKEY_DYN_DATA) {
    return "the registry holds no keys under " + RegistryKeyNameConverter(false).toString(root) +
           ".";
  }
  if (path.empty() && remove) return std::string("a root key cannot be deleted.");
  std::size_t depth = 0;
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    if (end - start > maxKeyNameLength) {
      return "a key name is longer than " + std::to_string(maxKeyNameLength) +
             " characters: " + path.substr(start, 40) + "...";
    }
    if (end > start) ++depth;
    start = end + 1;
  }
  // Depth is checked only when creating, so a deep key may still be deleted.
  if (depth > maxKeyDepth && !remove) {
    return "the key lies " + std::to_string(depth) + " levels deep; the registry allows " +
           std::to_string(maxKeyDepth) + ".";
  }
  return std::nullopt;
}

std::optional<std::string> valueRefusal(const RegistryValue& value) {
  if (value.name.size() > maxValueNameLength) {
    return "a value name is longer than " + std::to_string(maxValueNameLength) + " characters.";
  }
  // maxValueSize is 1 << 20, so data of 1048576 bytes passes and one byte more is refused.
  if (value.data.size() > maxValueSize) {
    return "the value's data is " + std::to_string(value.data.size()) +
           " bytes; the registry allows " + std::to_string(maxValueSize) + ".";
  }
  return std::nullopt;
}

}  // namespace windows::registry
