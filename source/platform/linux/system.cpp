// The system-information calls: fixed Windows locations and an NT version.
#include "platform/linux/system.h"

#include <cstring>

#include "platform/linux/errors.h"

namespace {

// Returns the length without the terminator on success, but the length with it when the buffer is
// null or too small; a size equal to the length fails. For "C:\\Windows" (10 characters), size 10
// gives 11 and copies nothing, while size 11 copies 11 bytes and gives 10.
UINT copyDirectory(const char* directory, LPSTR buffer, UINT size) {
  const UINT length = static_cast<UINT>(std::strlen(directory));
  if (buffer == nullptr || size <= length) return length + 1;
  std::memcpy(buffer, directory, length + 1);
  return length;
}

}  // namespace

UINT GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize) {
  return copyDirectory(platform::windowsDirectory, lpBuffer, uSize);
}

UINT GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize) {
  return copyDirectory(platform::systemDirectory, lpBuffer, uSize);
}

BOOL GetVersionExA(LPOSVERSIONINFOA lpVersionInformation) {
  if (lpVersionInformation == nullptr ||
      lpVersionInformation->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  lpVersionInformation->dwMajorVersion = 6;
  lpVersionInformation->dwMinorVersion = 2;
  lpVersionInformation->dwBuildNumber = 9200;
  lpVersionInformation->dwPlatformId = VER_PLATFORM_WIN32_NT;
  // This gives an empty service-pack text. dwOSVersionInfoSize keeps the caller's value.
  std::memset(lpVersionInformation->szCSDVersion, 0, sizeof lpVersionInformation->szCSDVersion);
  return TRUE;
}
