// Writing values, creating and deleting subkeys, with the messages of the failure table.
#include "windows/registry/RegistryWriterImpl.h"

#include "exceptions/Assertion.h"
#include "windows/registry/RegistryCallFailure.h"
#include "windows/registry/RegistryKeyImpl.h"

namespace windows::registry {
namespace {

const detail::CallFailure setFailure = {
    "Error when setting a registry value, access is denied. Value: ", nullptr,
    "Error when setting a registry value. Value: ", " \n\n"};

const detail::CallFailure deleteValueFailure = {
    "Error deleting the value, access is denied. Entry: ",
    "Error when deleteing the registry value. The value did not exist. Entry: ",
    "Error when deleteing a value. Entry: "};

const detail::CallFailure deleteKeyFailure = {nullptr, nullptr,
                                              "Error when deleteing a key. Entry: "};

}  // namespace

// Only the address is kept; every later call reads the key's handle, name, root and path through
// it.
RegistryWriterImpl::RegistryWriterImpl(RegistryKey& key) : _key(&key) {}

// Joins the key's name and the entry with one backslash; for example, a key named "A\B" and name
// "C" give "A\B\C", which goes into every failure message.
std::string RegistryWriterImpl::subject(const std::string& name) const {
  return _key->getName() + "\\" + name;
}

std::unique_ptr<RegistryKey> RegistryWriterImpl::createSubkey(const std::string& subkeyName,
                                                              REGSAM access) {
  // Below a root key the path is the name alone: the system refuses a leading backslash.
  const std::string& path = _key->getPath();
  // The new key has the same root and is opened in create mode, and the caller owns it; for
  // example, path "Software" and subkey "X" give "Software\X", and an empty path gives just "X".
  return std::make_unique<RegistryKeyImpl>(_key->getRoot(),
                                           path.empty() ? subkeyName : path + "\\" + subkeyName,
                                           access, RegistryKeyImpl::MODE_CREATE);
}

void RegistryWriterImpl::writeString(const std::string& valueName, const std::string& text) {
  // The size counts the terminating zero that c_str guarantees, so "abc" is stored as 4 bytes of
  // REG_SZ data.
  writeValue(valueName, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

void RegistryWriterImpl::writeDword(const std::string& valueName, DWORD number, DWORD type) {
  // Only these types are accepted, because exactly sizeof(DWORD) bytes are written below.
  VESTREL_ASSERT(type == REG_DWORD || type == REG_BINARY || type == REG_DWORD_LITTLE_ENDIAN ||
                 type == REG_DWORD_BIG_ENDIAN);
  // Writes the four bytes of number in the order they lie in memory.
  writeValue(valueName, type, &number, sizeof number);
}

void RegistryWriterImpl::writeValue(const std::string& valueName, DWORD type, const void* data,
                                    DWORD size) {
  // The reserved argument must be 0; a name that does not exist yet creates the value, and one
  // that exists is overwritten.
  const LONG result = RegSetValueExA(_key->getKey(), valueName.c_str(), 0, type,
                                     static_cast<const BYTE*>(data), size);
  if (result != ERROR_SUCCESS) {
    // Any result other than ERROR_SUCCESS ends in an exception, so a writer call that returns has
    // stored the value.
    detail::throwCallFailure(setFailure, detail::Missing::VALUE, subject(valueName), result);
  }
}

void RegistryWriterImpl::deleteValue(const std::string& valueName) {
  // Removes only the named value under this key; the key itself stays.
  const LONG result = RegDeleteValueA(_key->getKey(), valueName.c_str());
  if (result != ERROR_SUCCESS) {
    detail::throwCallFailure(deleteValueFailure, detail::Missing::VALUE, subject(valueName),
                             result);
  }
}

void RegistryWriterImpl::deleteKey(const std::string& subkeyName) {
  // The name is taken relative to this key, and the system refuses to delete a subkey that has
  // subkeys of its own.
  const LONG result = RegDeleteKeyA(_key->getKey(), subkeyName.c_str());
  if (result != ERROR_SUCCESS) {
    detail::throwCallFailure(deleteKeyFailure, detail::Missing::VALUE, subject(subkeyName), result);
  }
}

}  // namespace windows::registry
