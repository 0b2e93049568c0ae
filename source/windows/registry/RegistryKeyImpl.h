// A registry key opened, or created, on construction and closed on destruction.
#pragma once

#include "windows/registry/RegistryKey.h"
#include "windows/registry/RegistryKeyNameConverter.h"

namespace windows::registry {

class RegistryKeyImpl : public RegistryKey {
 public:
  enum Mode { MODE_OPEN = 0, MODE_CREATE = 1 };

  // Opens path below root with the given rights; MODE_CREATE creates it (and the keys
  // above it) when missing. Throws RegistryAccessDeniedException,
  // RegistryKeyNotFoundException (MODE_OPEN) or RegistryException, naming the key.
  RegistryKeyImpl(HKEY root, const std::string& path, REGSAM access, Mode mode);
  // Opens the subkey name of parent, without walking from the root again. Throws as above.
  RegistryKeyImpl(const RegistryKeyImpl& parent, const std::string& name, REGSAM access);
  ~RegistryKeyImpl() override;
  RegistryKeyImpl(const RegistryKeyImpl&) = delete;
  RegistryKeyImpl& operator=(const RegistryKeyImpl&) = delete;

  HKEY getKey() const override;
  HKEY getRoot() const override { return _root; }
  const std::string& getPath() const override { return _path; }
  const std::string& getName() const override { return _name; }

 private:
  void open(HKEY base, const std::string& subkey, REGSAM access, Mode mode);

  RegistryKeyNameConverter _converter;
  HKEY _key = nullptr;
  HKEY _root;
  std::string _path;
  std::string _name;
};

}  // namespace windows::registry
