// The operating-system services the program calls, by their Windows names and contracts.
// On Windows this is the system's own header; elsewhere our stand-ins implement the
// subset we use over Linux services (see linux/).
#pragma once

#ifdef _WIN32
#include <windows.h>
#include <wincrypt.h>
#include <shlobj.h>
namespace platform {
// The C runtime leaves the system's last error set after a failed file call.
inline void captureCrtError() {}
inline void captureFileOpenError(const char*) {}
// The save's questions about the file it replaces (see linux/filewrites.h).
inline bool mayWriteFile(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0) return true;
  SetLastError(ERROR_ACCESS_DENIED);
  return false;
}
inline DWORD fileLinkCount(const char* path) {
  HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  BY_HANDLE_FILE_INFORMATION information{};
  const BOOL known = GetFileInformationByHandle(file, &information);
  CloseHandle(file);
  return known ? information.nNumberOfLinks : 0;
}
// A renamed file takes its folder's inherited security there; keeping the replaced file's
// own would take ReplaceFileA.
inline bool copyFileOwnership(const char*, const char*) { return true; }
inline bool flushFile(const char* path) {
  HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const BOOL flushed = FlushFileBuffers(file);
  CloseHandle(file);
  return flushed != FALSE;
}
namespace registry {
// The system flushes its registry lazily by itself.
inline LSTATUS flush() { return ERROR_SUCCESS; }
}  // namespace registry
}  // namespace platform
#else
#include "platform/linux/types.h"
#include "platform/linux/errors.h"
#include "platform/linux/files.h"
#include "platform/linux/filewrites.h"
#include "platform/linux/registry.h"
#include "platform/linux/system.h"
#include "platform/linux/com.h"
#include "platform/linux/shell.h"
#include "platform/linux/threads.h"
#endif
