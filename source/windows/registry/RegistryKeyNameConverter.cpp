// The table of root keys and their names.
#include "windows/registry/RegistryKeyNameConverter.h"

#include <sstream>

#include "windows/registry/RegistryExceptions.h"

namespace windows::registry {
namespace {

// One predefined root with both of its names; the converter's _shortNames picks which one is used.
struct RootName {
  HKEY root;
  const char* longName;
  const char* shortName;
};

// The table is built on first use; index must stay below rootCount, which has to equal the table's
// seven entries.
const RootName& rootName(std::size_t index) {
  static const RootName table[] = {
      {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT", "HKCR"},
      {HKEY_CURRENT_USER, "HKEY_CURRENT_USER", "HKCU"},
      {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", "HKLM"},
      {HKEY_USERS, "HKEY_USERS", "HKUS"},
      {HKEY_PERFORMANCE_DATA, "HKEY_PERFORMANCE_DATA", "HKPD"},
      {HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG", "HKCC"},
      {HKEY_DYN_DATA, "HKEY_DYN_DATA", "HKDD"},
  };
  return table[index];
}
constexpr std::size_t rootCount = 7;

}  // namespace

RegistryKeyNameConverter::RegistryKeyNameConverter(bool shortNames) : _shortNames(shortNames) {}

// Example: HKEY_CURRENT_USER gives HKCU with short names and HKEY_CURRENT_USER with long ones.
std::string RegistryKeyNameConverter::toString(HKEY root) const {
  for (std::size_t i = 0; i < rootCount; ++i) {
    const RootName& entry = rootName(i);
    if (entry.root == root) return _shortNames ? entry.shortName : entry.longName;
  }
  // An unknown handle appears in the message as its value in hexadecimal.
  std::ostringstream hex;
  hex << std::hex << reinterpret_cast<std::uintptr_t>(root);
  throw RegistryException("Unable to convert the key '" + hex.str() +
                          "' to a registry key string.");
}

// Names are compared exactly and only in the converter's style: with long names, both HKCU and
// hkey_current_user throw.
HKEY RegistryKeyNameConverter::fromString(const std::string& name) const {
  for (std::size_t i = 0; i < rootCount; ++i) {
    const RootName& entry = rootName(i);
    if (name == (_shortNames ? entry.shortName : entry.longName)) return entry.root;
  }
  throw RegistryException("Unable to convert the string '" + name + "' to a registry key.");
}

}  // namespace windows::registry
