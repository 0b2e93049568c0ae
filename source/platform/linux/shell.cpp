// The documents folder over the XDG user directories.
#include "platform/linux/shell.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/linux/errors.h"

namespace {

// Packs a system error code into a failure result the way Windows does for its own errors: the
// code's low 16 bits under a fixed high part, so error 5 becomes 0x80070005.
constexpr HRESULT resultFromError(DWORD error) {
  return static_cast<HRESULT>(0x80070000u | (error & 0xFFFFu));
}

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// HOME wins over the password database. When neither gives a folder, the root is used, so callers
// still get an absolute path.
std::string homeFolder() {
  std::string home = environment("HOME");
  if (!home.empty()) return home;
  struct passwd entry {};
  struct passwd* found = nullptr;
  char buffer[4096];
  // The reentrant lookup leaves found null when the user has no entry. The 4096-byte buffer holds
  // the entry's strings.
  if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) {
    return found->pw_dir;
  }
  return "/";
}

// The value of XDG_DOCUMENTS_DIR in the user-dirs file, or empty. The file is shell
// syntax; its writer uses only the forms "$HOME/path" and "/path" in double quotes.
std::string fromUserDirsFile(const std::string& home) {
  std::string config = environment("XDG_CONFIG_HOME");
  if (config.empty()) config = home + "/.config";
  // A missing or unreadable file makes the first getline fail, so the result is empty.
  std::ifstream file(config + "/user-dirs.dirs");
  std::string line;
  const std::string key = "XDG_DOCUMENTS_DIR=\"";
  while (std::getline(file, line)) {
    const std::size_t start = line.find_first_not_of(" \t");
    // Lines with another key, or that start with '#' after any blanks, do not match and are
    // skipped.
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    const std::size_t valueStart = start + key.size();
    const std::size_t end = line.find('"', valueStart);
    if (end == std::string::npos) continue;
    std::string value = line.substr(valueStart, end - valueStart);
    // "$HOME/Docs" becomes home + "/Docs". A relative value is passed over, and later lines are
    // still read.
    if (value.rfind("$HOME", 0) == 0) return home + value.substr(5);
    if (!value.empty() && value.front() == '/') return value;
  }
  return "";
}

std::string documentsFolder() {
  std::string folder = environment("XDG_DOCUMENTS_DIR");
  if (!folder.empty()) return folder;
  const std::string home = homeFolder();
  folder = fromUserDirsFile(home);
  if (!folder.empty()) return folder;
  return home + "/Documents";
}

}  // namespace

HRESULT SHGetFolderPathA(LPVOID hwnd, int csidl, HANDLE hToken, DWORD /*dwFlags*/, LPSTR pszPath) {
  // Masking off the create flag lets both CSIDL_PERSONAL and CSIDL_PERSONAL | CSIDL_FLAG_CREATE
  // through.
  if (hwnd != nullptr || hToken != nullptr || pszPath == nullptr ||
      (csidl & ~CSIDL_FLAG_CREATE) != CSIDL_PERSONAL) {
    return E_INVALIDARG;
  }
  const std::string folder = documentsFolder();
  // The terminator needs a byte too, so a path of 260 characters is already refused.
  if (folder.size() >= MAX_PATH) return resultFromError(ERROR_FILENAME_EXCED_RANGE);
  std::error_code ec;
  // An error from the check itself counts as a missing folder.
  if (!std::filesystem::is_directory(folder, ec)) {
    if ((csidl & CSIDL_FLAG_CREATE) == 0) return resultFromError(ERROR_FILE_NOT_FOUND);
    std::filesystem::create_directories(folder, ec);
    if (ec) return resultFromError(platform::errorFromErrno(ec.value()));
  }
  std::memcpy(pszPath, folder.c_str(), folder.size() + 1);
  return S_OK;
}
