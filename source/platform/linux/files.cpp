// File-system and directory calls over POSIX.
#include "platform/linux/files.h"

#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/NativePath.h"
#include "platform/linux/errors.h"

namespace {

// Lets a caller write "return fail();"; it maps errno, so it must directly follow the failing
// call.
BOOL fail() {
  platform::captureCrtError();
  return FALSE;
}

// Makes a finished rename or creation in dir survive a crash.
void syncDirectory(const std::string& file) {
  // A bare file name has an empty parent, and then the current directory "." is synced.
  std::string dir = std::filesystem::path(file).parent_path().string();
  // The sync is best effort: a failure to open or fsync the directory is not reported, and the
  // rename has already succeeded.
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

namespace platform {

void captureFileOpenError(const char* path) {
  // errno is copied first because the filesystem calls below may overwrite it.
  const int openError = errno;
  std::error_code ec;
  const auto parent = std::filesystem::path(path).parent_path();
  // Example: opening "a/b.txt" fails with ENOENT; if "a" is missing, or cannot be checked (ec
  // swallows the error), the result is ERROR_PATH_NOT_FOUND, otherwise ERROR_FILE_NOT_FOUND.
  if (openError == ENOENT && !parent.empty() && !std::filesystem::is_directory(parent, ec)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return;
  }
  SetLastError(errorFromErrno(openError));
}

}  // namespace platform

DWORD GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer) {
  std::error_code ec;
  std::string current = std::filesystem::current_path(ec).string();
  if (ec) {
    SetLastError(platform::errorFromErrno(ec.value()));
    return 0;
  }
  // Example: the path "/home/u" is 7 characters, so needed is 8.
  const DWORD needed = static_cast<DWORD>(current.size() + 1);
  // A null or short buffer returns the size needed, terminator included, without setting the last
  // error; with 8 bytes the path is copied and 7 is returned.
  if (lpBuffer == nullptr || nBufferLength < needed) return needed;
  std::memcpy(lpBuffer, current.c_str(), needed);
  return needed - 1;
}

BOOL SetCurrentDirectoryA(LPCSTR lpPathName) {
  if (lpPathName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return ::chdir(platform::nativePath(lpPathName).c_str()) == 0 ? TRUE : fail();
}

BOOL CreateDirectoryA(LPCSTR lpPathName, LPVOID lpSecurityAttributes) {
  // Security attributes are not supported, so any non-null value is refused.
  if (lpPathName == nullptr || lpSecurityAttributes != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The 0777 mode is still reduced by the process umask.
  if (::mkdir(platform::nativePath(lpPathName).c_str(), 0777) == 0) return TRUE;
  // Only a missing parent makes mkdir say ENOENT; the system names that a path error.
  if (errno == ENOENT) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  // Other failures go through the errno mapping; for example, EEXIST becomes ERROR_ALREADY_EXISTS.
  return fail();
}

BOOL DeleteFileA(LPCSTR lpFileName) {
  if (lpFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Directories cannot be removed here; on Linux unlink fails for them, and the failure maps to
  // ERROR_ACCESS_DENIED.
  return ::unlink(platform::nativePath(lpFileName).c_str()) == 0 ? TRUE : fail();
}

BOOL MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
  if (lpExistingFileName == nullptr || lpNewFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string from = platform::nativePath(lpExistingFileName);
  const std::string to = platform::nativePath(lpNewFileName);
  // std::rename would silently replace an existing target, so without REPLACE_EXISTING the
  // target's existence is checked first.
  if ((dwFlags & MOVEFILE_REPLACE_EXISTING) == 0 && ::access(to.c_str(), F_OK) == 0) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  if (dwFlags & MOVEFILE_WRITE_THROUGH) {
    // The source's data is flushed before the rename, so the new name never points at contents
    // that are still only in memory.
    int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail();
    const int synced = ::fsync(fd);
    ::close(fd);
    if (synced != 0) return fail();
  }
  if (std::rename(from.c_str(), to.c_str()) != 0) return fail();
  // The destination's folder is synced after the rename so that the new directory entry itself
  // reaches the disk.
  if (dwFlags & MOVEFILE_WRITE_THROUGH) syncDirectory(to);
  return TRUE;
}

DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
  if (hModule != nullptr || lpFilename == nullptr || nSize == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::error_code ec;
  // The /proc/self/exe link resolves to the running executable's full path.
  std::string path = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  if (ec) {
    SetLastError(platform::errorFromErrno(ec.value()));
    return 0;
  }
  // A path of exactly nSize characters is also cut, because it leaves no room for the zero: a
  // 10-character path with nSize 8 keeps 7 characters and returns 8.
  if (path.size() >= nSize) {
    std::memcpy(lpFilename, path.data(), nSize - 1);
    lpFilename[nSize - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
  }
  std::memcpy(lpFilename, path.c_str(), path.size() + 1);
  // When the path fits, it is copied with its terminator and the count returned excludes the
  // terminator.
  return static_cast<DWORD>(path.size());
}
