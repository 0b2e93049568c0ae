// RegistryReader over the system's registry functions.
#pragma once

#include "windows/registry/RegistryKey.h"
#include "windows/registry/RegistryReader.h"
#include "windows/registry/RegistryValue.h"

namespace windows::registry {

class RegistryReaderImpl : public RegistryReader {
 public:
  // key must outlive the reader.
  explicit RegistryReaderImpl(RegistryKey& key);

  std::string readString(const std::string& valueName) const override;
  DWORD readDword(const std::string& valueName) const override;
  bool valueExists(const std::string& valueName) const override;
  std::vector<std::string> enumerateSubkeys() const override;
  std::vector<std::string> enumerateValueNames() const override;
  std::map<std::string, std::string> enumerateValues() const override;

  // Every value with its type and raw data, in the order the system enumerates them.
  // Throws as enumerateValues does.
  std::vector<RegistryValue> enumerateTypedValues() const;

 private:
  // RegQueryValueExA of the value into buffer; size and type are updated.
  LONG query(const std::string& valueName, void* buffer, DWORD& size, DWORD& type) const;
  [[noreturn]] void throwQueryFailure(const std::string& valueName, LONG result) const;
  // The key's full name and the value's name.
  std::string subject(const std::string& valueName) const;

  RegistryKey* _key;
};

}  // namespace windows::registry
