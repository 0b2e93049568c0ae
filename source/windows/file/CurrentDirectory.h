// The process's current directory.
#pragma once

#include <string>

#include "windows/file/WindowsFileExceptions.h"

namespace windows::file {

class CurrentDirectory {
 public:
  // The current directory. Throws GetCurrentDirectoryException.
  static std::string get();
  // Makes path the current directory. Throws SetCurrentDirectoryException.
  static void set(const std::string& path);
};

}  // namespace windows::file
