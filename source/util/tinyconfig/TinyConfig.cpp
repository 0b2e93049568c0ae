// The settings store over one registry key.
#include "util/tinyconfig/TinyConfig.h"

#include "util/tinyconfig/TinyConfigException.h"
#include "windows/registry/RegistryExceptions.h"
#include "windows/registry/RegistryFactory.h"
#include "windows/registry/RegistryKeyNameConverter.h"
#include "windows/registry/RegistryReader.h"
#include "windows/registry/RegistryWriter.h"

namespace util::tinyconfig {

using namespace windows::registry;

namespace {

// The root's name and the key path of a store path. Throws TinyConfigException.
std::pair<std::string, std::string> splitPath(const std::string& path) {
  // Everything before the first backslash is the root name: "HKEY_CURRENT_USER\Software\x\" gives
  // "HKEY_CURRENT_USER" and "Software\x\". With no backslash the whole path is the root and the
  // key path is empty. An empty path, or one starting with a backslash, is refused.
  const std::size_t backslash = path.find('\\');
  std::string root = path.substr(0, backslash);
  if (root.empty()) throw TinyConfigException("Could not open registry key: " + path);
  return {root, backslash == std::string::npos ? std::string() : path.substr(backslash + 1)};
}

// The key is opened again for each call, with only the access that call needs, and is closed when
// the returned pointer goes.
std::unique_ptr<RegistryKey> openStoreKey(const RegistryFactory& factory, const std::string& path, REGSAM access) {
  auto [rootName, keyPath] = splitPath(path);
  HKEY root = RegistryKeyNameConverter(false).fromString(rootName);
  return factory.openKey(root, keyPath, access);
}

}  // namespace

TinyConfig::TinyConfig(const RegistryFactory& registryFactory, std::string path)
    : _registryFactory(registryFactory), _path(std::move(path)) {}

std::int32_t TinyConfig::getInt(const std::string& name) const {
  // Registry failures become TinyConfigException with the same message, so callers catch only the
  // store's exception.
  try {
    auto key = openStoreKey(_registryFactory, _path, KEY_READ);
    // The stored DWORD is cast to signed, so the cast in setInt and this one give back the number
    // that was written, negatives included.
    return static_cast<std::int32_t>(_registryFactory.createReader(*key)->readDword(name));
  } catch (const RegistryException& e) {
    throw TinyConfigException(e.getMessage());
  }
}

void TinyConfig::setInt(const std::string& name, std::int32_t value) {
  try {
    auto key = openStoreKey(_registryFactory, _path, KEY_SET_VALUE);
    _registryFactory.createWriter(*key)->writeDword(name, static_cast<DWORD>(value), REG_DWORD);
  } catch (const RegistryException& e) {
    throw TinyConfigException(e.getMessage());
  }
}

}  // namespace util::tinyconfig
