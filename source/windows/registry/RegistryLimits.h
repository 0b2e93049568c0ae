// The Windows registry's limits, which the store behind the registry functions keeps too.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "windows/registry/RegistryValue.h"

namespace windows::registry {

inline constexpr std::size_t maxKeyNameLength = 255;
inline constexpr std::size_t maxValueNameLength = 16383;
// Levels of keys below a root.
inline constexpr std::size_t maxKeyDepth = 512;
// Bytes of one value's data.
inline constexpr std::size_t maxValueSize = 1 << 20;

// Why the registry would refuse to create, or delete with everything below it, the key at
// path below root; none when it would not.
std::optional<std::string> keyRefusal(HKEY root, const std::string& path, bool remove);
// Why the registry would refuse to set the value; none when it would not.
std::optional<std::string> valueRefusal(const RegistryValue& value);

}  // namespace windows::registry
