// Stand-in for the system-information calls: the Windows and system directories and the
// system's version, as a Windows NT process sees them.
#pragma once

#include "platform/linux/types.h"

using UINT = unsigned int;

constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
};
using LPOSVERSIONINFOA = OSVERSIONINFOA*;

namespace platform {
// What the calls below report; the path mapping leads these locations to Linux ones.
inline constexpr char windowsDirectory[] = "C:\\Windows";
inline constexpr char systemDirectory[] = "C:\\Windows\\System32";
}  // namespace platform

// The directory's length on success; the size needed, terminator included, when uSize is
// too small (the buffer is then untouched).
UINT GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize);
UINT GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize);
// An NT system (6.2, build 9200, as the system reports itself to a program without a
// manifest). The caller sets dwOSVersionInfoSize; another size fails with
// ERROR_INSUFFICIENT_BUFFER.
BOOL GetVersionExA(LPOSVERSIONINFOA lpVersionInformation);
