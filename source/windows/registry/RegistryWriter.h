// Changing the values and subkeys of one open key.
#pragma once

#include <memory>
#include <string>

#include "windows/registry/RegistryKey.h"

namespace windows::registry {

// Every operation throws RegistryException or a subclass naming the key or value.
class RegistryWriter {
 public:
  virtual ~RegistryWriter() = default;
  // The subkey, created when missing and opened with access; owned by the caller.
  virtual std::unique_ptr<RegistryKey> createSubkey(const std::string& subkeyName,
                                                    REGSAM access) = 0;
  // Sets a REG_SZ value holding text and its terminating zero.
  virtual void writeString(const std::string& valueName, const std::string& text) = 0;
  // Sets a four-byte value of type REG_DWORD, REG_BINARY or REG_DWORD_BIG_ENDIAN holding
  // number in the machine's byte order.
  virtual void writeDword(const std::string& valueName, DWORD number, DWORD type) = 0;
  virtual void deleteValue(const std::string& valueName) = 0;
  // Deletes a direct subkey; the system refuses one that has subkeys of its own.
  virtual void deleteKey(const std::string& subkeyName) = 0;
};

}  // namespace windows::registry
