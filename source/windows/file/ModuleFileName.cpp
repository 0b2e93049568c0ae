// The full path of the running program through the system call.
#include "windows/file/ModuleFileName.h"

#include <vector>

#include "platform/errorresources/SystemErrors.h"
#include "platform/win32.h"
#include "windows/file/WindowsFileExceptions.h"

namespace windows::file {

std::string ModuleFileName::get() {
  // The system cuts a path that does not fit; grow until it does.
  for (DWORD size = MAX_PATH; size <= 32768; size *= 2) {
    std::vector<char> buffer(size);
    const DWORD length = GetModuleFileNameA(nullptr, buffer.data(), size);
    if (length == 0) break;
    if (length < size) return std::string(buffer.data(), length);
  }
  throw ModuleException("Could not get the module filename: " +
                        platform::errorresources::SystemErrors::map(static_cast<int>(GetLastError())));
}

}  // namespace windows::file
