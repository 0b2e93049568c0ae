// RegistryFactory over the system's registry.
#pragma once

#include "windows/registry/RegistryFactory.h"

namespace windows::registry {

// Holds no state: each call builds a new object, and every key it returns closes its handle when
// its owner destroys it.
class RegistryFactoryImpl : public RegistryFactory {
 public:
  std::unique_ptr<RegistryKey> openKey(HKEY root, const std::string& path,
                                       REGSAM access) const override;
  std::unique_ptr<RegistryReader> createReader(RegistryKey& key) const override;
  std::unique_ptr<RegistryWriter> createWriter(RegistryKey& key) const override;
};

}  // namespace windows::registry
