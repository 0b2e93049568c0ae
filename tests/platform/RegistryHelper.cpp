// A second process for the registry store tests: writes or reads one store on command.
//   write STORE KEY COUNT   sets DWORD values v0..v<COUNT-1> of HKCU\KEY, then exits
//   sequence STORE KEY      prints "ready", then creates subkeys and values of HKCU\KEY
//                           in one numbered sequence until it is killed
//   read STORE KEY NAME     prints the DWORD value NAME of HKCU\KEY, or "missing"
//   default UID HOME        as user UID, with HOME and umask 000 and no store named,
//                           writes a value to the default store; prints standard error's
//                           lines, then the result code
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win32.h"

namespace {

int fail(const char* what, LSTATUS result) {
  std::fprintf(stderr, "%s failed: %d\n", what, static_cast<int>(result));
  return 2;
}

std::string numbered(unsigned long i) {
  char name[16];
  std::snprintf(name, sizeof name, "%08lu", i);
  return name;
}

int write(HKEY key, unsigned long count) {
  for (unsigned long i = 0; i < count; ++i) {
    const DWORD number = static_cast<DWORD>(i);
    const std::string name = "v" + std::to_string(i);
    const LSTATUS set = RegSetValueExA(key, name.c_str(), 0, REG_DWORD,
                                       reinterpret_cast<const BYTE*>(&number), sizeof number);
    if (set != ERROR_SUCCESS) return fail("RegSetValueExA", set);
  }
  return 0;
}

int sequence(HKEY key) {
  std::printf("ready\n");
  std::fflush(stdout);
  for (unsigned long i = 0;; ++i) {
    const std::string name = numbered(i);
    HKEY child = nullptr;
    LSTATUS result = RegCreateKeyExA(key, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_READ, nullptr, &child, nullptr);
    if (result != ERROR_SUCCESS) return fail("RegCreateKeyExA", result);
    RegCloseKey(child);
    const DWORD number = static_cast<DWORD>(i);
    result = RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                            sizeof number);
    if (result != ERROR_SUCCESS) return fail("RegSetValueExA", result);
  }
}

int read(HKEY key, const char* name) {
  DWORD value = 0;
  DWORD size = sizeof value;
  const LSTATUS result =
      RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<LPBYTE>(&value), &size);
  if (result == ERROR_FILE_NOT_FOUND) {
    std::printf("missing\n");
    return 0;
  }
  if (result != ERROR_SUCCESS) return fail("RegQueryValueExA", result);
  std::printf("%lu\n", static_cast<unsigned long>(value));
  return 0;
}

// The default store as another user would use it.
int useDefaultStore(uid_t uid, const char* home) {
  ::dup2(1, 2);
  ::unsetenv(platform::registry::storeVariable);
  ::unsetenv("XDG_DATA_HOME");
  ::setenv("HOME", home, 1);
  ::umask(0);
  if (uid != ::geteuid() &&
      (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)) {
    std::perror("setuid");
    return 2;
  }
  HKEY key = nullptr;
  LSTATUS result = RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Probe", 0, nullptr,
                                   REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (result == ERROR_SUCCESS) {
    const DWORD one = 1;
    result = RegSetValueExA(key, "v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
    RegCloseKey(key);
  }
  std::printf("%ld\n", static_cast<long>(result));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "default") == 0) {
    return useDefaultStore(static_cast<uid_t>(std::strtoul(argv[2], nullptr, 10)), argv[3]);
  }
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s write|sequence|read STORE KEY [COUNT|NAME]\n", argv[0]);
    return 2;
  }
  const std::string command = argv[1];
  if (LSTATUS opened = platform::registry::openStore(argv[2]); opened != ERROR_SUCCESS) {
    return fail("openStore", opened);
  }
  HKEY key = nullptr;
  const LSTATUS created =
      RegCreateKeyExA(HKEY_CURRENT_USER, argv[3], 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (created != ERROR_SUCCESS) return fail("RegCreateKeyExA", created);
  if (command == "write" && argc == 5) return write(key, std::strtoul(argv[4], nullptr, 10));
  if (command == "sequence") return sequence(key);
  if (command == "read" && argc == 5) return read(key, argv[4]);
  std::fprintf(stderr, "unknown command %s\n", argv[1]);
  return 2;
}
