// The settings store: numbers kept as REG_DWORD values of one registry key.
#pragma once

#include <cstdint>
#include <string>

namespace windows::registry {
class RegistryFactory;
}

namespace util::tinyconfig {

class TinyConfig {
 public:
  // path: the root's long name, a backslash and the key path ("HKEY_CURRENT_USER\Software\x\").
  // registryFactory is not owned and outlives the store.
  TinyConfig(const windows::registry::RegistryFactory& registryFactory, std::string path);
  virtual ~TinyConfig() = default;

  // The value name's number. Throws TinyConfigException (a missing key or value among
  // the causes).
  virtual std::int32_t getInt(const std::string& name) const;
  // Writes the number as the value name. Throws TinyConfigException.
  virtual void setInt(const std::string& name, std::int32_t value);

 private:
  const windows::registry::RegistryFactory& _registryFactory;
  std::string _path;
};

}  // namespace util::tinyconfig
