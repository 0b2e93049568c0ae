// The system's registry functions over the process's registry session.
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/linux/registry.h"
#include "platform/linux/registry/RegistrySession.h"

using platform::registry::KeyHandles;
using platform::registry::KeyId;
using platform::registry::KeyInfo;
using platform::registry::OpenKey;
using platform::registry::RegistrySession;
using platform::registry::RegistryStore;
using platform::registry::StoredValue;

namespace {

// The Windows registry's limits (those of the windows/registry layer's RegistryLimits.h).
constexpr std::size_t maxKeyNameLength = 255;
constexpr std::size_t maxValueNameLength = 16383;
constexpr std::size_t maxKeyDepth = 512;
constexpr std::size_t maxValueSize = 1 << 20;

RegistrySession& session() { return RegistrySession::instance(); }

// The rights a handle gets: generic rights become key rights. The store keeps no
// security descriptors, so whatever is asked for is granted.
REGSAM grantedRights(REGSAM desired) {
  REGSAM rights = desired & ~(KEY_WOW64_RES | GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE |
                              GENERIC_ALL | MAXIMUM_ALLOWED);
  if (desired & GENERIC_READ) rights |= KEY_READ;
  if (desired & GENERIC_WRITE) rights |= KEY_WRITE;
  if (desired & GENERIC_EXECUTE) rights |= KEY_EXECUTE;
  if (desired & (GENERIC_ALL | MAXIMUM_ALLOWED)) rights |= KEY_ALL_ACCESS;
  return rights;
}

// The open handle behind key, if it has every right in needed.
LSTATUS resolve(KeyHandles& handles, HKEY key, REGSAM needed, OpenKey*& open) {
  bool predefined = false;
  open = handles.find(key, predefined);
  if (open == nullptr) return ERROR_INVALID_HANDLE;
  if ((open->access & needed) != needed) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

// The names of a subkey path; repeated and trailing backslashes are ignored.
LSTATUS splitPath(LPCSTR path, std::vector<std::string_view>& names) {
  names.clear();
  if (path == nullptr) return ERROR_SUCCESS;
  std::string_view rest(path);
  if (!rest.empty() && rest.front() == '\\') return ERROR_BAD_PATHNAME;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\\');
    const std::string_view name = rest.substr(0, end);
    if (name.size() > maxKeyNameLength) return ERROR_INVALID_PARAMETER;
    if (!name.empty()) names.push_back(name);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return ERROR_SUCCESS;
}

void remember(RegistryStore& store, OpenKey& open) {
  open.seenInTransaction = store.transactionSerial();
  open.seenAtGeneration = store.keysGeneration();
}

// Whether the handle's key has not been deleted. Within one transaction no other process
// deletes it, so a key seen there is not looked up again until keys change here.
bool stillExists(RegistryStore& store, OpenKey& open) {
  store.beginRead();
  if (open.seenInTransaction == store.transactionSerial() &&
      open.seenAtGeneration == store.keysGeneration()) {
    return true;
  }
  if (!store.exists(open.key)) return false;
  remember(store, open);
  return true;
}

// The result for a key or value that was not found below or in base.
LSTATUS missing(RegistryStore& store, KeyId base) {
  return store.exists(base) ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
}

// A new handle for a key just found or made, depth levels below its root.
HKEY newHandle(RegistryStore& store, KeyHandles& handles, KeyId key, std::size_t depth,
               REGSAM desired) {
  HKEY handle = nullptr;
  OpenKey& open = handles.add(key, grantedRights(desired), handle);
  open.depth = depth;
  remember(store, open);
  return handle;
}

// Runs action(store, open) on the handle hKey if it has every right in needed.
template <class Action>
LSTATUS onKey(HKEY hKey, REGSAM needed, bool writes, Action action) {
  return session().run(writes, [&](RegistryStore& store, KeyHandles& handles) -> LSTATUS {
    OpenKey* open = nullptr;
    if (const LSTATUS found = resolve(handles, hKey, needed, open); found != ERROR_SUCCESS) {
      return found;
    }
    // The change counters must account for other processes before the caches are used.
    if (!writes) store.beginRead();
    return action(store, *open);
  });
}

// Brings one of a handle's cached lists up to date with the store's generation; false
// when the key is gone.
template <class Read>
bool refresh(RegistryStore& store, OpenKey& open, std::uint64_t& listGeneration,
             std::uint64_t generation, Read read) {
  if (listGeneration == generation) return true;
  if (!stillExists(store, open)) return false;
  read();
  listGeneration = generation;
  return true;
}

// Walks names down from base, which lies depth levels below its root; with create,
// missing keys are made, unless the last would lie deeper than the limit. created tells
// whether the last one was.
LSTATUS walk(RegistryStore& store, KeyId base, std::size_t depth,
             const std::vector<std::string_view>& names, bool create, KeyId& key, bool& created) {
  key = base;
  created = false;
  for (const std::string_view name : names) {
    // Below a key just made there is nothing to find.
    if (const std::optional<KeyId> child = created ? std::nullopt : store.findChild(key, name)) {
      key = *child;
      continue;
    }
    if (!create) return missing(store, base);
    if (!created && depth + names.size() > maxKeyDepth) return ERROR_BADKEY;
    if (key == base && !store.exists(base)) return ERROR_KEY_DELETED;
    key = store.createChild(key, name);
    created = true;
  }
  if (names.empty() && !store.exists(base)) return ERROR_KEY_DELETED;
  return ERROR_SUCCESS;
}

// Resolves hKey and walks lpSubKey below it. A change (writes) begins its write
// transaction before it looks, so that nothing it finds can vanish before its commit.
// depth is the found key's level below its root.
LSTATUS walkFrom(RegistryStore& store, KeyHandles& handles, HKEY hKey, LPCSTR lpSubKey, bool writes,
                 bool create, KeyId& key, bool& created, std::size_t& depth) {
  OpenKey* base = nullptr;
  if (const LSTATUS found = resolve(handles, hKey, 0, base); found != ERROR_SUCCESS) return found;
  std::vector<std::string_view> names;
  if (const LSTATUS split = splitPath(lpSubKey, names); split != ERROR_SUCCESS) return split;
  if (writes) store.beginWrite();
  depth = base->depth + names.size();
  return walk(store, base->key, base->depth, names, create, key, created);
}

bool isStringType(DWORD type) {
  return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// Copies data to a caller's buffer of capacity bytes (known to be large enough), adding
// the terminating zero a string stored without one lacks when there is room for it.
void copyData(const StoredValue& value, LPBYTE buffer, DWORD capacity) {
  std::memcpy(buffer, value.data.data(), value.data.size());
  if (isStringType(value.type) && value.data.size() < capacity &&
      (value.data.empty() || value.data.back() != '\0')) {
    buffer[value.data.size()] = 0;
  }
}

}  // namespace

LSTATUS RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD /*ulOptions*/, REGSAM samDesired,
                      PHKEY phkResult) {
  if (phkResult == nullptr) return ERROR_INVALID_PARAMETER;
  return session().run(false, [&](RegistryStore& store, KeyHandles& handles) -> LSTATUS {
    bool predefined = false;
    if (handles.find(hKey, predefined) == nullptr) return ERROR_INVALID_HANDLE;
    *phkResult = nullptr;
    if (predefined && (lpSubKey == nullptr || *lpSubKey == '\0')) {
      *phkResult = hKey;
      return ERROR_SUCCESS;
    }
    KeyId key = 0;
    bool created = false;
    std::size_t depth = 0;
    const LSTATUS found =
        walkFrom(store, handles, hKey, lpSubKey, false, false, key, created, depth);
    if (found == ERROR_SUCCESS) *phkResult = newHandle(store, handles, key, depth, samDesired);
    return found;
  });
}

LSTATUS RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD /*Reserved*/, LPSTR /*lpClass*/,
                        DWORD dwOptions, REGSAM samDesired,
                        const LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/, PHKEY phkResult,
                        LPDWORD lpdwDisposition) {
  if (phkResult == nullptr) return ERROR_BADKEY;
  if (lpSubKey == nullptr || dwOptions != REG_OPTION_NON_VOLATILE) return ERROR_INVALID_PARAMETER;
  return session().run(true, [&](RegistryStore& store, KeyHandles& handles) -> LSTATUS {
    KeyId key = 0;
    bool created = false;
    std::size_t depth = 0;
    const LSTATUS found = walkFrom(store, handles, hKey, lpSubKey, true, true, key, created, depth);
    if (found != ERROR_SUCCESS) return found;
    *phkResult = newHandle(store, handles, key, depth, samDesired);
    if (lpdwDisposition) *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
  });
}

LSTATUS RegCloseKey(HKEY hKey) {
  return session().run(false, [&](RegistryStore&, KeyHandles& handles) -> LSTATUS {
    bool predefined = false;
    if (handles.find(hKey, predefined) && predefined) return ERROR_SUCCESS;
    return handles.remove(hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
  });
}

LSTATUS RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                         LPBYTE lpData, LPDWORD lpcbData) {
  if (lpReserved != nullptr || (lpData != nullptr && lpcbData == nullptr)) {
    return ERROR_INVALID_PARAMETER;
  }
  return onKey(hKey, KEY_QUERY_VALUE, false, [&](RegistryStore& store, OpenKey& open) -> LSTATUS {
    StoredValue value;
    if (!store.readValue(open.key, lpValueName ? lpValueName : "", value)) {
      if (lpcbData != nullptr && lpData == nullptr) *lpcbData = 0;
      return missing(store, open.key);
    }
    if (lpType) *lpType = value.type;
    const DWORD size = static_cast<DWORD>(value.data.size());
    if (lpData != nullptr && *lpcbData < size) {
      *lpcbData = size;
      return ERROR_MORE_DATA;
    }
    if (lpData != nullptr) copyData(value, lpData, *lpcbData);
    if (lpcbData) *lpcbData = size;
    return ERROR_SUCCESS;
  });
}

LSTATUS RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD /*Reserved*/, DWORD dwType,
                       const BYTE* lpData, DWORD cbData) {
  if (lpData == nullptr && cbData != 0) return ERROR_NOACCESS;
  const std::string_view name = lpValueName ? lpValueName : "";
  if (name.size() > maxValueNameLength || cbData > maxValueSize) return ERROR_INVALID_PARAMETER;
  return onKey(hKey, KEY_SET_VALUE, true, [&](RegistryStore& store, OpenKey& open) -> LSTATUS {
    store.beginWrite();
    if (!stillExists(store, open)) return ERROR_KEY_DELETED;
    const std::string_view data(reinterpret_cast<const char*>(lpData), lpData ? cbData : 0);
    store.writeValue(open.key, name, dwType, data);
    return ERROR_SUCCESS;
  });
}

LSTATUS RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
  return onKey(hKey, KEY_SET_VALUE, true, [&](RegistryStore& store, OpenKey& open) -> LSTATUS {
    if (store.deleteValue(open.key, lpValueName ? lpValueName : "")) return ERROR_SUCCESS;
    return missing(store, open.key);
  });
}

LSTATUS RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
  if (lpSubKey == nullptr) return ERROR_INVALID_PARAMETER;
  return session().run(true, [&](RegistryStore& store, KeyHandles& handles) -> LSTATUS {
    // The key deleted is opened with the right to delete it; hKey itself needs none.
    KeyId key = 0;
    bool created = false;
    std::size_t depth = 0;
    const LSTATUS found = walkFrom(store, handles, hKey, lpSubKey, true, false, key, created, depth);
    if (found != ERROR_SUCCESS) return found;
    if (platform::registry::isRootKey(key) || store.hasChildren(key)) return ERROR_ACCESS_DENIED;
    store.deleteKey(key);
    return ERROR_SUCCESS;
  });
}

LSTATUS RegEnumKeyA(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName) {
  if (lpName == nullptr) return ERROR_INVALID_PARAMETER;
  return onKey(hKey, KEY_ENUMERATE_SUB_KEYS, false,
               [&](RegistryStore& store, OpenKey& open) -> LSTATUS {
                 if (!refresh(store, open, open.childrenGeneration, store.childrenGeneration(open.key),
                              [&] { store.listChildren(open.key, open.children); })) {
                   return ERROR_KEY_DELETED;
                 }
                 if (dwIndex >= open.children.size()) return ERROR_NO_MORE_ITEMS;
                 const std::string_view name = open.children[dwIndex];
                 if (name.size() >= cchName) return ERROR_MORE_DATA;
                 std::memcpy(lpName, name.data(), name.size());
                 lpName[name.size()] = '\0';
                 return ERROR_SUCCESS;
               });
}

LSTATUS RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                      LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (lpValueName == nullptr || lpcchValueName == nullptr || lpReserved != nullptr ||
      (lpData != nullptr && lpcbData == nullptr)) {
    return ERROR_INVALID_PARAMETER;
  }
  return onKey(hKey, KEY_QUERY_VALUE, false, [&](RegistryStore& store, OpenKey& open) -> LSTATUS {
    if (!refresh(store, open, open.valuesGeneration, store.valuesGeneration(open.key),
                 [&] { store.listValues(open.key, open.values); })) {
      return ERROR_KEY_DELETED;
    }
    if (dwIndex >= open.values.size()) return ERROR_NO_MORE_ITEMS;
    const StoredValue& value = open.values[dwIndex];
    const DWORD size = static_cast<DWORD>(value.data.size());
    if (lpType) *lpType = value.type;
    // Neither buffer is written unless both fit; the sizes say what is needed.
    if (value.name.size() >= *lpcchValueName || (lpData != nullptr && *lpcbData < size)) {
      if (lpcbData) *lpcbData = size;
      return ERROR_MORE_DATA;
    }
    std::memcpy(lpValueName, value.name.data(), value.name.size());
    lpValueName[value.name.size()] = '\0';
    *lpcchValueName = static_cast<DWORD>(value.name.size());
    if (lpData != nullptr) copyData(value, lpData, *lpcbData);
    if (lpcbData) *lpcbData = size;
    return ERROR_SUCCESS;
  });
}

LSTATUS RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                         LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                         LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                         LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime) {
  if (lpReserved != nullptr || (lpClass != nullptr && lpcchClass == nullptr)) {
    return ERROR_INVALID_PARAMETER;
  }
  return onKey(hKey, KEY_QUERY_VALUE, false, [&](RegistryStore& store, OpenKey& open) -> LSTATUS {
    if (!stillExists(store, open)) return ERROR_KEY_DELETED;
    const bool subkeys = lpcSubKeys || lpcbMaxSubKeyLen;
    const bool values = lpcValues || lpcbMaxValueNameLen || lpcbMaxValueLen;
    const KeyInfo info = store.info(open.key, subkeys, values);
    if (lpcchClass) {
      if (lpClass != nullptr && *lpcchClass > 0) lpClass[0] = '\0';
      *lpcchClass = 0;
    }
    if (lpcSubKeys) *lpcSubKeys = info.subkeys;
    if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = info.maxSubkeyLength;
    if (lpcbMaxClassLen) *lpcbMaxClassLen = 0;
    if (lpcValues) *lpcValues = info.values;
    if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = info.maxValueNameLength;
    if (lpcbMaxValueLen) *lpcbMaxValueLen = info.maxValueLength;
    if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
    if (lpftLastWriteTime) {
      const auto time = static_cast<std::uint64_t>(info.lastWrite);
      lpftLastWriteTime->dwLowDateTime = static_cast<DWORD>(time);
      lpftLastWriteTime->dwHighDateTime = static_cast<DWORD>(time >> 32);
    }
    return ERROR_SUCCESS;
  });
}

LSTATUS platform::registry::readSubkeySet(HKEY hKey, SubkeySet& set) {
  return onKey(hKey, KEY_ENUMERATE_SUB_KEYS, false,
               [&](RegistryStore& store, OpenKey& open) -> LSTATUS {
                 if (!stillExists(store, open)) return ERROR_KEY_DELETED;
                 store.readSubkeySet(open.key, set);
                 return ERROR_SUCCESS;
               });
}
