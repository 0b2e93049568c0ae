// Setting the HOSTS location of a test store.
#include "support/HostsLocation.h"

#include <stdexcept>

#include "platform/win32.h"

namespace testing_support {

// The key is opened, or created, with KEY_SET_VALUE only. It is closed before the result is
// checked, so a failed write still releases the handle.
void setHostsDirectory(const std::string& directory, bool expand) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters",
                      0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    throw std::runtime_error("cannot create the Tcpip parameters key");
  }
  const LSTATUS result =
      RegSetValueExA(key, "DataBasePath", 0, expand ? REG_EXPAND_SZ : REG_SZ,
                     reinterpret_cast<const BYTE*>(directory.c_str()),
                     static_cast<DWORD>(directory.size() + 1));
  RegCloseKey(key);
  if (result != ERROR_SUCCESS) throw std::runtime_error("cannot set DataBasePath");
}

}  // namespace testing_support
