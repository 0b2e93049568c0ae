// The only way to the registry: opens keys and makes readers and writers for them.
#pragma once

#include <memory>
#include <string>

#include "windows/registry/RegistryKey.h"
#include "windows/registry/RegistryReader.h"
#include "windows/registry/RegistryWriter.h"

namespace windows::registry {

// Has no state; may be shared by threads.
class RegistryFactory {
 public:
  virtual ~RegistryFactory() = default;
  // The key path below root opened with access. Throws RegistryKeyNotFoundException,
  // RegistryAccessDeniedException or RegistryException.
  virtual std::unique_ptr<RegistryKey> openKey(HKEY root, const std::string& path,
                                               REGSAM access) const = 0;
  // A reader or writer of key, which must outlive it.
  virtual std::unique_ptr<RegistryReader> createReader(RegistryKey& key) const = 0;
  virtual std::unique_ptr<RegistryWriter> createWriter(RegistryKey& key) const = 0;
};

}  // namespace windows::registry
