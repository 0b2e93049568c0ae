// Stand-in for the system's registry functions and ExpandEnvironmentStringsA, backed by a
// persistent store in one SQLite file (see linux/registry/).
//
// Contract kept from the system: the functions return their result code and never touch
// the thread's last error; names compare case-insensitively and keep their case; subkeys
// enumerate in case-insensitive alphabetical order, values in the order first written;
// a handle is usable only within the access rights it was opened with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/linux/errors.h"
#include "platform/linux/types.h"

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using ACCESS_MASK = DWORD;
using REGSAM = ACCESS_MASK;
using LSTATUS = LONG;

namespace platform::registry::detail {
// The system's predefined handles are negative 32-bit numbers widened to a pointer.
inline HKEY predefinedKey(std::uint32_t value) {
  return reinterpret_cast<HKEY>(
      static_cast<std::uintptr_t>(static_cast<std::intptr_t>(static_cast<std::int32_t>(value))));
}
}  // namespace platform::registry::detail

inline const HKEY HKEY_CLASSES_ROOT = platform::registry::detail::predefinedKey(0x80000000u);
inline const HKEY HKEY_CURRENT_USER = platform::registry::detail::predefinedKey(0x80000001u);
inline const HKEY HKEY_LOCAL_MACHINE = platform::registry::detail::predefinedKey(0x80000002u);
inline const HKEY HKEY_USERS = platform::registry::detail::predefinedKey(0x80000003u);
inline const HKEY HKEY_PERFORMANCE_DATA = platform::registry::detail::predefinedKey(0x80000004u);
inline const HKEY HKEY_CURRENT_CONFIG = platform::registry::detail::predefinedKey(0x80000005u);
inline const HKEY HKEY_DYN_DATA = platform::registry::detail::predefinedKey(0x80000006u);

// Access rights.
constexpr ACCESS_MASK DELETE = 0x00010000;
constexpr ACCESS_MASK READ_CONTROL = 0x00020000;
constexpr ACCESS_MASK WRITE_DAC = 0x00040000;
constexpr ACCESS_MASK WRITE_OWNER = 0x00080000;
constexpr ACCESS_MASK SYNCHRONIZE = 0x00100000;
constexpr ACCESS_MASK STANDARD_RIGHTS_READ = READ_CONTROL;
constexpr ACCESS_MASK STANDARD_RIGHTS_WRITE = READ_CONTROL;
constexpr ACCESS_MASK STANDARD_RIGHTS_ALL = 0x001F0000;
constexpr ACCESS_MASK MAXIMUM_ALLOWED = 0x02000000;
constexpr ACCESS_MASK GENERIC_ALL = 0x10000000;
constexpr ACCESS_MASK GENERIC_EXECUTE = 0x20000000;
constexpr ACCESS_MASK GENERIC_WRITE = 0x40000000;
constexpr ACCESS_MASK GENERIC_READ = 0x80000000;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr REGSAM KEY_WOW64_RES = 0x0300;
constexpr REGSAM KEY_READ =
    (STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY) & ~SYNCHRONIZE;
constexpr REGSAM KEY_WRITE =
    (STANDARD_RIGHTS_WRITE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY) & ~SYNCHRONIZE;
constexpr REGSAM KEY_EXECUTE = KEY_READ & ~SYNCHRONIZE;
constexpr REGSAM KEY_ALL_ACCESS =
    (STANDARD_RIGHTS_ALL | KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY |
     KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY | KEY_CREATE_LINK) &
    ~SYNCHRONIZE;

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_DWORD_LITTLE_ENDIAN = 4;
constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
constexpr DWORD REG_LINK = 6;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_RESOURCE_LIST = 8;
constexpr DWORD REG_FULL_RESOURCE_DESCRIPTOR = 9;
constexpr DWORD REG_RESOURCE_REQUIREMENTS_LIST = 10;
constexpr DWORD REG_QWORD = 11;
constexpr DWORD REG_QWORD_LITTLE_ENDIAN = 11;

// Key options of RegCreateKeyExA and its dispositions.
constexpr DWORD REG_OPTION_RESERVED = 0x0;
constexpr DWORD REG_OPTION_NON_VOLATILE = 0x0;
constexpr DWORD REG_OPTION_VOLATILE = 0x1;
constexpr DWORD REG_OPTION_CREATE_LINK = 0x2;
constexpr DWORD REG_OPTION_BACKUP_RESTORE = 0x4;
constexpr DWORD REG_OPTION_OPEN_LINK = 0x8;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Opens lpSubKey below hKey (null or empty: hKey itself; a predefined key is then returned
// as it is). Needs no rights on hKey. ERROR_FILE_NOT_FOUND for a missing key,
// ERROR_BAD_PATHNAME for a path that starts with a backslash.
LSTATUS RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                      PHKEY phkResult);
// Opens lpSubKey below hKey, creating it and every missing key above it. Only
// REG_OPTION_NON_VOLATILE is supported (ERROR_INVALID_PARAMETER otherwise); key classes
// and security attributes are not stored. A key would lie more than 512 levels below its
// root: ERROR_BADKEY, and nothing is created.
LSTATUS RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                        REGSAM samDesired, const LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                        PHKEY phkResult, LPDWORD lpdwDisposition);
LSTATUS RegCloseKey(HKEY hKey);
// ERROR_MORE_DATA with the size needed in *lpcbData when the data does not fit, leaving
// the buffer untouched. A string stored without its terminating zero comes back as stored,
// with a zero added after it when the buffer has room (not counted in *lpcbData).
LSTATUS RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                         LPBYTE lpData, LPDWORD lpcbData);
// Names are at most 16 383 bytes and data at most 1 MiB (ERROR_INVALID_PARAMETER).
LSTATUS RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType,
                       const BYTE* lpData, DWORD cbData);
LSTATUS RegDeleteValueA(HKEY hKey, LPCSTR lpValueName);
// Deletes lpSubKey below hKey (empty: hKey's own key). A key that has subkeys, or a root
// key, is refused with ERROR_ACCESS_DENIED.
LSTATUS RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey);
LSTATUS RegEnumKeyA(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName);
LSTATUS RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                      LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
// Sizes are in bytes; the class is always empty and the security descriptor length 0.
LSTATUS RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                         LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                         LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                         LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime);

// Replaces each %NAME% of a variable in the process environment (names compare
// case-insensitively); other text, undefined names included, is kept. Returns the
// characters needed or stored including the terminating zero; when nSize is too small
// nothing is written. 0 with the last error set on failure.
DWORD ExpandEnvironmentStringsA(LPCSTR lpSrc, LPSTR lpDst, DWORD nSize);

// Extensions of the stand-in, for the store behind it. Thread-safe.
namespace platform::registry {

// The environment variable naming the store file.
inline constexpr const char* storeVariable = "VESTREL_REGISTRY";

// The store the next registry call opens: $VESTREL_REGISTRY, else
// $XDG_DATA_HOME/vestrel/registry.db, else ~/.local/share/vestrel/registry.db, the home
// folder taken from the password database when HOME is unset; empty when there is none
// (the current folder is never used). The default store is private to its user: a
// store, journal or folder there that another user owns (root excepted) or may write, or
// a symbolic link at the store's path, is refused with ERROR_ACCESS_DENIED and a line on
// standard error naming the path and the reason. Every new store file is mode 0600.
std::string defaultStorePath();

// The subkeys of one key with their values, as a walk of a whole tree reads them.
struct SubkeySet {
  struct Value {
    std::string name;
    DWORD type = 0;
    std::string data;
  };
  struct Subkey {
    std::string name;
    bool hasSubkeys = false;
    std::size_t valuesEnd = 0;  // its values are values[previous subkey's valuesEnd, this)
  };
  std::vector<Subkey> subkeys;
  std::vector<Value> values;
};

// Reads every subkey of hKey with its values in one step: subkeys in the order
// RegEnumKeyA gives them, values in the order RegEnumValueA does. Needs
// KEY_ENUMERATE_SUB_KEYS; the result codes are those of RegEnumKeyA.
LSTATUS readSubkeySet(HKEY hKey, SubkeySet& set);

// Commits the writes made so far at once (they are otherwise committed within a fraction
// of a second, and at a normal exit), and lets the next call see at once what other
// processes committed (otherwise it may see it a fraction of a second later). Returns
// the commit's result code.
LSTATUS flush();

// Commits and closes the store in use, then opens (creating it when missing) the store
// at path. Handles of the previous store become invalid.
LSTATUS openStore(const std::string& path);

// Commits and closes the store in use and invalidates its handles; the next registry
// call opens the default store.
LSTATUS closeStore();

}  // namespace platform::registry
