// Full key names as ".reg" files and the command line write them.
#include "windows/registry/RegFile.h"

#include "windows/registry/RegistryExceptions.h"
#include "windows/registry/RegistryKeyNameConverter.h"

namespace windows::registry {
namespace {

std::optional<HKEY> rootOf(std::string name) {
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (name == "HKU") return HKEY_USERS;  // the system's reg command says HKU
  for (bool shortNames : {false, true}) {
    try {
      return RegistryKeyNameConverter(shortNames).fromString(name);
    } catch (const RegistryException&) {
      // not in this set of names
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<KeyName> parseKeyName(const std::string& fullName) {
  const std::size_t slash = fullName.find('\\');
  const std::optional<HKEY> root = rootOf(fullName.substr(0, slash));
  if (!root) return std::nullopt;
  std::string path = slash == std::string::npos ? "" : fullName.substr(slash + 1);
  if (!path.empty() && path.front() == '\\') return std::nullopt;
  while (!path.empty() && path.back() == '\\') path.pop_back();
  return KeyName{*root, path};
}

}  // namespace windows::registry
