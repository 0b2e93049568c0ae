// Failures of file-system operations and of the current directory.
#pragma once

#include "io/IOException.h"

namespace windows::file {

// Exception types for file-system and current-directory failures, each inheriting its base's
// constructors unchanged. WindowsFileException derives from io::IOException and is the common base
// of the module-path, directory-creation and system- or Windows-directory failures, so one handler
// for it catches all of them.
class WindowsFileException : public io::IOException {
 public:
  using IOException::IOException;
};

class ModuleException : public WindowsFileException {
 public:
  using WindowsFileException::WindowsFileException;
};

class CouldNotCreateDirectoryException : public WindowsFileException {
 public:
  using WindowsFileException::WindowsFileException;
};

class CouldNotGetSystemDirectoryException : public WindowsFileException {
 public:
  using WindowsFileException::WindowsFileException;
};

class CouldNotGetWindowsDirectoryException : public WindowsFileException {
 public:
  using WindowsFileException::WindowsFileException;
};

// Derives from exceptions::BasicException, not WindowsFileException, so a handler for
// WindowsFileException misses set and get current-directory failures; catch this class for both.
class CurrentDirectoryException : public exceptions::BasicException {
 public:
  using BasicException::BasicException;
};

class SetCurrentDirectoryException : public CurrentDirectoryException {
 public:
  using CurrentDirectoryException::CurrentDirectoryException;
};

class GetCurrentDirectoryException : public CurrentDirectoryException {
 public:
  using CurrentDirectoryException::CurrentDirectoryException;
};

}  // namespace windows::file
