// Current directory through the system calls.
#include "windows/file/CurrentDirectory.h"

#include <vector>

#include "platform/errorresources/SystemErrors.h"
#include "platform/win32.h"

namespace windows::file {

using platform::errorresources::SystemErrors;

// A call with size 0 returns the size needed including the terminating null; a call with a buffer
// returns the length without it, so a length below needed is success. Example: for "C:\a", needed
// is 5 and the second call returns 4. A length not below needed is the new size required because
// the directory changed in between, and the loop tries again; 0 from either call leaves the loop
// and throws with the last error.
std::string CurrentDirectory::get() {
  DWORD needed = GetCurrentDirectoryA(0, nullptr);
  while (needed != 0) {
    std::vector<char> buffer(needed);
    const DWORD length = GetCurrentDirectoryA(needed, buffer.data());
    if (length == 0) break;
    if (length < needed) return std::string(buffer.data(), length);
    needed = length;  // it grew in between
  }
  throw GetCurrentDirectoryException("Could not get the current directory. " +
                                     SystemErrors::map(static_cast<int>(GetLastError())));
}

void CurrentDirectory::set(const std::string& path) {
  // The current directory belongs to the whole process, so this affects relative paths on every
  // thread.
  if (!SetCurrentDirectoryA(path.c_str())) {
    throw SetCurrentDirectoryException("Could not set the directory, " + path +
                                       ", to the current directory.\n\n" +
                                       SystemErrors::map(static_cast<int>(GetLastError())));
  }
}

}  // namespace windows::file
