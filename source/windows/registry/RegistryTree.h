// Whole subtrees of the registry: walked, read into the content of a ".reg" file, changed
// as such a file says, or deleted.
#pragma once

#include <string>

#include "windows/registry/RegFile.h"

namespace windows::registry {

// Receives the keys of a walk, each followed by its values.
class RegistryTreeVisitor {
 public:
  virtual ~RegistryTreeVisitor() = default;
  // path is below the root.
  virtual void key(const std::string& path) = 0;
  virtual void value(const RegistryValue& value) = 0;
};

// Visits the key and everything below it: each key before its subkeys, subkeys and values
// in the order the system enumerates them. Reads one key's subkeys with their values at a
// time and holds only the keys on the way down, however deep the tree. Throws
// RegistryException or a subclass.
void walkRegistryTree(HKEY root, const std::string& path, RegistryTreeVisitor& visitor);

// The key and everything below it, in the order of walkRegistryTree.
RegFile readRegistryTree(HKEY root, const std::string& path);

// Creates keys and sets values, deletes keys with everything below them and values, in
// the file's order. A key or value to delete that is missing is no failure. Throws
// RegFileException, naming the section's line, and changes nothing when an entry is one
// the registry refuses (a root to delete, a name too long, a key too deep, data too big);
// throws RegistryException or a subclass for a failure while applying, and what came
// before it stays done.
void applyRegFile(const RegFile& file);

// Deletes the key with everything below it, however deep. Throws
// RegistryKeyNotFoundException when it is missing, RegistryException or another subclass
// for other failures.
void deleteRegistryTree(HKEY root, const std::string& path);

}  // namespace windows::registry
