// Whole subtrees of the registry: read into the content of a ".reg" file, changed as such
// a file says, or deleted.
#pragma once

#include <string>

#include "windows/registry/RegFile.h"

namespace windows::registry {

// The key and everything below it: each key before its subkeys, subkeys and values in
// the order the system enumerates them. Throws RegistryException or a subclass.
RegFile readRegistryTree(HKEY root, const std::string& path);

// Creates keys and sets values, deletes keys with everything below them and values, in
// the file's order. A key or value to delete that is missing is no failure. Throws
// RegistryException or a subclass; what came before the failure stays done.
void applyRegFile(const RegFile& file);

// Deletes the key with everything below it. Throws RegistryKeyNotFoundException when it
// is missing, RegistryException or another subclass for other failures.
void deleteRegistryTree(HKEY root, const std::string& path);

}  // namespace windows::registry
