// Windows-style path names on a case-sensitive file system.
#include "platform/NativePath.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace platform {
namespace {

bool equalsIgnoreCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// The entry of dir whose name matches name case-insensitively; the first in
// byte order when several do, so the choice is stable.
std::string findIgnoringCase(const std::filesystem::path& dir, const std::string& name) {
  std::error_code ec;
  std::string best;
  for (std::filesystem::directory_iterator it(dir.empty() ? "." : dir, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::string candidate = it->path().filename().string();
    if (equalsIgnoreCase(candidate, name) && (best.empty() || candidate < best)) best = candidate;
  }
  return best;
}

// Windows locations that lead to Linux ones. A row matches a path that starts with its
// Windows location, in any letter case, followed by a separator or by the path's end.
struct Location {
  const char* windows;  // written with '/'
  const char* native;
};
constexpr Location locations[] = {
    // The HOSTS file's folder: what "DataBasePath" holds on a Windows machine
    // (%SystemRoot%\System32\drivers\etc) and the default, the system directory
    // followed by \DRIVERS\ETC.
    {"C:/Windows/System32/drivers/etc", "/etc"},
};

// slashed with a known Windows location at its start replaced by the Linux one.
std::string mapLocation(const std::string& slashed) {
  for (const Location& location : locations) {
    const std::string windows = location.windows;
    if (slashed.size() >= windows.size() &&
        equalsIgnoreCase(slashed.substr(0, windows.size()), windows) &&
        (slashed.size() == windows.size() || slashed[windows.size()] == '/')) {
      return location.native + slashed.substr(windows.size());
    }
  }
  return slashed;
}

}  // namespace

std::string nativePath(const std::string& path) {
  std::string slashed = path;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  slashed = mapLocation(slashed);

  std::filesystem::path result;
  bool missing = false;  // below a missing directory nothing can match
  std::string component;
  std::size_t start = 0;
  if (!slashed.empty() && slashed[0] == '/') {
    result = "/";
    start = 1;
  }
  while (start <= slashed.size()) {
    std::size_t end = slashed.find('/', start);
    if (end == std::string::npos) end = slashed.size();
    component = slashed.substr(start, end - start);
    start = end + 1;
    if (component.empty()) continue;
    if (component == "." || component == ".." || missing) {
      result /= component;
      continue;
    }
    std::error_code ec;
    std::filesystem::path exact = result / component;
    if (std::filesystem::exists(std::filesystem::symlink_status(exact, ec)) ||
        std::filesystem::exists(exact, ec)) {
      result = exact;
      continue;
    }
    std::string match = findIgnoringCase(result, component);
    if (match.empty()) {
      missing = true;
      result = exact;
    } else {
      result /= match;
    }
  }
  std::string out = result.string();
  if (!slashed.empty() && slashed.back() == '/' && (out.empty() || out.back() != '/')) out += '/';
  return out;
}

}  // namespace platform
