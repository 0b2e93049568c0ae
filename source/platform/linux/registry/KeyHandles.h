// The open key handles of the process, with what each one may do and what it has read.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/linux/registry.h"
#include "platform/linux/registry/RegistryStore.h"

namespace platform::registry {

// One open handle. The lists cache what the handle enumerates, so that enumerating a key
// one index at a time reads the store once; a list is valid while its generation equals
// the store's.
struct OpenKey {
  KeyId key = 0;
  REGSAM access = 0;
  std::size_t depth = 0;  // levels below the root
  std::uint64_t childrenGeneration = 0;
  NameList children;
  std::uint64_t valuesGeneration = 0;
  std::vector<StoredValue> values;
  // When the key was last seen to exist: the store's transaction and keys generation.
  std::uint64_t seenInTransaction = 0;
  std::uint64_t seenAtGeneration = 0;
};

class KeyHandles {
 public:
  KeyHandles();

  // A new handle for key with the given rights, and its state.
  OpenKey& add(KeyId key, REGSAM access, HKEY& handle);
  // The state of an open handle or of a predefined root the store holds; null otherwise.
  // predefined tells which of the two it is.
  OpenKey* find(HKEY handle, bool& predefined);
  // False when handle is not open.
  bool remove(HKEY handle);
  // Closes every handle, for a store that is closed.
  void clear();

 private:
  std::unordered_map<std::uintptr_t, OpenKey> _open;
  std::vector<OpenKey> _roots;
  std::uintptr_t _next = 0x100;
};

}  // namespace platform::registry
