// RegistryWriter over the system's registry functions.
#pragma once

#include "windows/registry/RegistryWriter.h"

namespace windows::registry {

class RegistryWriterImpl : public RegistryWriter {
 public:
  // key must outlive the writer.
  explicit RegistryWriterImpl(RegistryKey& key);

  std::unique_ptr<RegistryKey> createSubkey(const std::string& subkeyName, REGSAM access) override;
  void writeString(const std::string& valueName, const std::string& text) override;
  void writeDword(const std::string& valueName, DWORD number, DWORD type) override;
  void deleteValue(const std::string& valueName) override;
  void deleteKey(const std::string& subkeyName) override;

  // Sets a value of any type to size bytes of data, for callers beyond the interface
  // (imports). Throws as writeString does.
  void writeValue(const std::string& valueName, DWORD type, const void* data, DWORD size);

 private:
  // The key's full name and a value's or subkey's name.
  std::string subject(const std::string& name) const;

  RegistryKey* _key;
};

}  // namespace windows::registry
