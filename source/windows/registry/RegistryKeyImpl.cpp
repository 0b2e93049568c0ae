// Opening and closing one key.
#include "windows/registry/RegistryKeyImpl.h"

#include "exceptions/Assertion.h"
#include "windows/registry/RegistryCallFailure.h"

namespace windows::registry {
namespace {

// Messages for access denied, a missing key and any other failure, in that order; creating has no
// missing-key message.
const detail::CallFailure openFailure = {
    "Error when opening a registry key, access is denied. Key: ",
    "Error when opening a registry key, the key doesn't exist. Key: ",
    "Error when opening a registry key. Key: "};

const detail::CallFailure createFailure = {
    "Error when creating a registry key, access is denied. Key: ", nullptr,
    "Error when creating a registry key. Key: "};

}  // namespace

// _converter is declared before _name, so it is built before _name uses it; a root that is not
// predefined throws from toString before any key is opened. Example: HKEY_CURRENT_USER and
// Software\X give the name HKEY_CURRENT_USER\Software\X.
RegistryKeyImpl::RegistryKeyImpl(HKEY root, const std::string& path, REGSAM access, Mode mode)
    : _converter(false),
      _root(root),
      _path(path),
      _name(_converter.toString(root) + (path.empty() ? "" : "\\" + path)) {
  open(_root, _path, access, mode);
}

// The path and name extend the parent's, so a child named B of a key at path A gets path A\B, and
// the open is relative to the parent's handle.
RegistryKeyImpl::RegistryKeyImpl(const RegistryKeyImpl& parent, const std::string& name,
                                 REGSAM access)
    : _converter(false),
      _root(parent._root),
      _path(parent._path.empty() ? name : parent._path + "\\" + name),
      _name(parent._name + "\\" + name) {
  open(parent.getKey(), name, access, MODE_OPEN);
}

RegistryKeyImpl::~RegistryKeyImpl() {
  if (_key == nullptr) return;
  // The caller may be reporting a failure whose last error this must not change.
  const DWORD lastError = GetLastError();
  if (RegCloseKey(_key) != ERROR_SUCCESS) VESTREL_ASSERT(false);
  SetLastError(lastError);
}

HKEY RegistryKeyImpl::getKey() const {
  VESTREL_ASSERT(_key != 0);
  return _key;
}

void RegistryKeyImpl::open(HKEY base, const std::string& subkey, REGSAM access, Mode mode) {
  VESTREL_ASSERT(_key == 0);
  HKEY key = nullptr;
  LONG result;
  if (mode == MODE_OPEN) {
    result = RegOpenKeyExA(base, subkey.c_str(), 0, access, &key);
    if (result != ERROR_SUCCESS) {
      detail::throwCallFailure(openFailure, detail::Missing::KEY, _name, result);
    }
  } else if (mode == MODE_CREATE) {
    result = RegCreateKeyExA(base, subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access,
                             nullptr, &key, nullptr);
    if (result != ERROR_SUCCESS) {
      detail::throwCallFailure(createFailure, detail::Missing::KEY, _name, result);
    }
  } else {
    VESTREL_ASSERT(false);
    return;
  }
  // The handle is stored only after a successful call, so a thrown failure leaves _key null.
  _key = key;
}

}  // namespace windows::registry
