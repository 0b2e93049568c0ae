// Keys, readers and writers of the system's registry.
#include "windows/registry/RegistryFactoryImpl.h"

#include "windows/registry/RegistryKeyImpl.h"
#include "windows/registry/RegistryReaderImpl.h"
#include "windows/registry/RegistryWriterImpl.h"

namespace windows::registry {

// Opens an existing key only, since MODE_OPEN never creates one; a missing path throws from the
// RegistryKeyImpl constructor.
std::unique_ptr<RegistryKey> RegistryFactoryImpl::openKey(HKEY root, const std::string& path,
                                                          REGSAM access) const {
  return std::make_unique<RegistryKeyImpl>(root, path, access, RegistryKeyImpl::MODE_OPEN);
}

// The reader keeps the key's address, so the caller keeps the key alive for as long as the reader
// is used.
std::unique_ptr<RegistryReader> RegistryFactoryImpl::createReader(RegistryKey& key) const {
  return std::make_unique<RegistryReaderImpl>(key);
}

std::unique_ptr<RegistryWriter> RegistryFactoryImpl::createWriter(RegistryKey& key) const {
  return std::make_unique<RegistryWriterImpl>(key);
}

}  // namespace windows::registry
