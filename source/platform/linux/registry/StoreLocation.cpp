// The store's default path, its creation with private rights and the ownership checks.
#include "platform/linux/registry/StoreLocation.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/linux/registry.h"

namespace platform::registry {
namespace {

constexpr mode_t privateFile = 0600;
constexpr mode_t privateFolder = 0700;

std::string homeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
  // Service managers may start the program without HOME.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && *found->pw_dir == '/') {
    return found->pw_dir;
  }
  return {};
}

std::string systemText(int error) { return std::strerror(error); }

// Why a folder or file (status st) must not be used; none when it may.
std::optional<std::string> ownershipRefusal(const struct stat& st) {
  if (st.st_uid != ::geteuid() && st.st_uid != 0) {
    return "it belongs to another user (uid " + std::to_string(st.st_uid) + ")";
  }
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return std::string("other users may write to it");
  return std::nullopt;
}

// Creates the folder and any missing folder above it, private whatever the umask.
std::optional<std::string> createFolder(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> missing;
  for (std::filesystem::path at = folder; !at.empty() && at != at.root_path();
       at = at.parent_path()) {
    struct stat st {};
    if (::stat(at.c_str(), &st) == 0) break;
    missing.push_back(at);
  }
  for (auto at = missing.rbegin(); at != missing.rend(); ++at) {
    if (::mkdir(at->c_str(), privateFolder) != 0 && errno != EEXIST) {
      return "the folder " + at->string() + " cannot be created: " + systemText(errno);
    }
    ::chmod(at->c_str(), privateFolder);
  }
  return std::nullopt;
}

std::optional<std::string> checkFolder(const std::filesystem::path& folder) {
  if (auto failed = createFolder(folder)) return failed;
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) {
    return "its folder " + folder.string() + " cannot be read: " + systemText(errno);
  }
  if (!S_ISDIR(st.st_mode)) return "its folder " + folder.string() + " is not a folder";
  if (auto refused = ownershipRefusal(st)) return "its folder " + folder.string() + ": " + *refused;
  if (st.st_uid == ::geteuid() && (st.st_mode & 077)) ::chmod(folder.c_str(), privateFolder);
  return std::nullopt;
}

// Creates the file when it is missing, never through a symbolic link. An existing file
// is the caller's to check; other failures show when SQLite opens it.
void createFile(const std::string& path) {
  const int fd =
      ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, privateFile);
  if (fd < 0) return;
  ::fchmod(fd, privateFile);
  ::close(fd);
}

// Checks an existing file at path (the store or one of its journals).
std::optional<std::string> checkFile(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;  // missing: SQLite makes it
  if (S_ISLNK(st.st_mode)) return path + " is a symbolic link";
  if (!S_ISREG(st.st_mode)) return path + " is not a file";
  if (auto refused = ownershipRefusal(st)) return path + ": " + *refused;
  if (st.st_uid == ::geteuid() && (st.st_mode & 077)) ::chmod(path.c_str(), privateFile);
  return std::nullopt;
}

}  // namespace

std::string defaultStorePath() {
  if (const char* named = std::getenv(storeVariable); named && *named) return named;
  std::filesystem::path dataHome;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
    dataHome = xdg;
  } else if (const std::string home = homeFolder(); !home.empty()) {
    dataHome = std::filesystem::path(home) / ".local" / "share";
  } else {
    return {};
  }
  return (dataHome / "vestrel" / "registry.db").string();
}

std::optional<std::string> prepareStoreFile(const std::string& path, bool checked) {
  if (checked) {
    if (auto refused = checkFolder(std::filesystem::path(path).parent_path())) return refused;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
      if (auto refused = checkFile(path + suffix)) return refused;
    }
  }
  createFile(path);
  return std::nullopt;
}

}  // namespace platform::registry
