// The operating-system services the program calls, by their Windows names and contracts.
// On Windows this is the system's own header; elsewhere our stand-ins implement the
// subset we use over Linux services (see linux/).
#pragma once

#ifdef _WIN32
#include <windows.h>
#include <wincrypt.h>
namespace platform {
// The C runtime leaves the system's last error set after a failed file call.
inline void captureCrtError() {}
inline void captureFileOpenError(const char*) {}
namespace registry {
// The system flushes its registry lazily by itself.
inline LSTATUS flush() { return ERROR_SUCCESS; }
}  // namespace registry
}  // namespace platform
#else
#include "platform/linux/types.h"
#include "platform/linux/errors.h"
#include "platform/linux/files.h"
#include "platform/linux/registry.h"
#include "platform/linux/system.h"
#include "platform/linux/com.h"
#include "platform/linux/threads.h"
#endif
