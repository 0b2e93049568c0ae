// One key's subkeys with their values read at once: the store's own call on Linux (see
// linux/registry.h), the enumeration functions on Windows.
#pragma once

#include "platform/win32.h"

#ifdef _WIN32
#include <string>
#include <vector>

namespace platform::registry {

// Values of all subkeys share one flat vector in subkey order, so subkeys A (2 values), B (none)
// and C (1) get valuesEnd 2, 2 and 3, and B's range [2, 2) is empty.
struct SubkeySet {
  struct Value {
    std::string name;
    DWORD type = 0;
    std::string data;
  };
  struct Subkey {
    std::string name;
    bool hasSubkeys = false;
    std::size_t valuesEnd = 0;  // its values are values[previous subkey's valuesEnd, this)
  };
  std::vector<Subkey> subkeys;
  std::vector<Value> values;
};

inline LSTATUS readSubkeyValues(HKEY child, SubkeySet& set, SubkeySet::Subkey& subkey) {
  DWORD subkeys = 0, maxName = 0, maxData = 0;
  LSTATUS result = RegQueryInfoKeyA(child, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                                    nullptr, &maxName, &maxData, nullptr, nullptr);
  if (result != ERROR_SUCCESS) return result;
  subkey.hasSubkeys = subkeys != 0;
  // maxName excludes the terminating NUL, hence the +1; both buffers are sized once for this key's
  // largest value.
  std::string name(maxName + 1, '\0');
  std::string data(maxData, '\0');
  for (DWORD i = 0;; ++i) {
    // The sizes are reset on each pass because RegEnumValueA replaces them with the lengths it
    // wrote.
    DWORD nameSize = maxName + 1, dataSize = maxData, type = 0;
    result = RegEnumValueA(child, i, name.data(), &nameSize, nullptr, &type,
                           reinterpret_cast<LPBYTE>(data.data()), &dataSize);
    if (result == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
    if (result != ERROR_SUCCESS) return result;
    set.values.push_back({name.substr(0, nameSize), type, data.substr(0, dataSize)});
  }
}

inline LSTATUS readSubkeySet(HKEY key, SubkeySet& set) {
  set.subkeys.clear();
  set.values.clear();
  char name[256];
  for (DWORD i = 0;; ++i) {
    // Names are gathered in a first pass, so the second pass can hold references into subkeys
    // while nothing is appended to it.
    const LSTATUS result = RegEnumKeyA(key, i, name, sizeof name);
    if (result == ERROR_NO_MORE_ITEMS) break;
    if (result != ERROR_SUCCESS) return result;
    set.subkeys.push_back({name, false, 0});
  }
  for (SubkeySet::Subkey& subkey : set.subkeys) {
    HKEY child = nullptr;
    LSTATUS result = RegOpenKeyExA(key, subkey.name.c_str(), 0, KEY_READ, &child);
    if (result != ERROR_SUCCESS) return result;
    result = readSubkeyValues(child, set, subkey);
    // The child is closed before its result is checked, so it is released on both paths; an error
    // return leaves set partly filled.
    RegCloseKey(child);
    if (result != ERROR_SUCCESS) return result;
    subkey.valuesEnd = set.values.size();
  }
  return ERROR_SUCCESS;
}

}  // namespace platform::registry
#endif
