// Reading the values and subkeys of one open key.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace windows::registry {

// Every operation throws RegistryException or a subclass naming the key or value.
class RegistryReader {
 public:
  virtual ~RegistryReader() = default;
  // The text of a REG_SZ, REG_EXPAND_SZ (expanded) or REG_MULTI_SZ (its first string)
  // value of up to 2048 bytes; the empty name is the default value.
  virtual std::string readString(const std::string& valueName) const = 0;
  // The number of a REG_DWORD value, or of a REG_BINARY one of up to four bytes.
  virtual DWORD readDword(const std::string& valueName) const = 0;
  // Whether the value exists, of any type and size.
  virtual bool valueExists(const std::string& valueName) const = 0;
  // The direct subkeys' names in the order the system enumerates them.
  virtual std::vector<std::string> enumerateSubkeys() const = 0;
  // The names of enumerateValues, in its order.
  virtual std::vector<std::string> enumerateValueNames() const = 0;
  // Name to text: strings up to their first zero (REG_EXPAND_SZ expanded), any other
  // type's data as raw bytes.
  virtual std::map<std::string, std::string> enumerateValues() const = 0;
};

}  // namespace windows::registry
