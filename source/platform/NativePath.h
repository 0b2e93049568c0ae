// Maps the Windows-style paths the program writes to paths of the running system.
#pragma once

#include <string>

namespace platform {

#ifdef _WIN32
inline std::string nativePath(const std::string& path) { return path; }
#else
// Backslashes become '/'; a path that starts with a known Windows location (a table in
// the source; today "C:\Windows\System32\drivers\etc", which leads to /etc), in any
// letter case, starts with its Linux location instead; and each component that does not
// exist with its exact case is matched case-insensitively in its directory, as a Windows
// file system would. A component with no match is kept as written, so a file about to be
// created keeps its name. Thread-safe; reads the file system.
std::string nativePath(const std::string& path);
#endif

}  // namespace platform
