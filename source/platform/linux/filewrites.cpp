// The save's questions about a file, answered over POSIX.
#include "platform/linux/filewrites.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/errors.h"

DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }

namespace platform {

bool mayWriteFile(const char* path) {
  // The effective ids decide, as they decide an open: root passes the permission bits,
  // a read-only file system stops everybody.
  if (::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0 || errno == ENOENT) return true;
  captureCrtError();
  return false;
}

DWORD fileLinkCount(const char* path) {
  struct stat info {};
  if (::stat(path, &info) != 0) {
    captureCrtError();
    return 0;
  }
  return static_cast<DWORD>(info.st_nlink);
}

bool copyFileOwnership(const char* from, const char* to) {
  struct stat info {};
  if (::stat(from, &info) != 0) {
    captureCrtError();
    return false;
  }
  struct stat current {};
  if (::stat(to, &current) != 0) {
    captureCrtError();
    return false;
  }
  if ((current.st_uid != info.st_uid || current.st_gid != info.st_gid) &&
      ::chown(to, info.st_uid, info.st_gid) != 0) {
    captureCrtError();
    return false;
  }
  // After chown, which clears the set-id bits.
  if (::chmod(to, info.st_mode & 07777) != 0) {
    captureCrtError();
    return false;
  }
  return true;
}

bool flushFile(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    captureCrtError();
    return false;
  }
  const int synced = ::fsync(fd);
  const int syncError = errno;
  ::close(fd);
  if (synced != 0) {
    errno = syncError;
    captureCrtError();
    return false;
  }
  return true;
}

}  // namespace platform
