// ExpandEnvironmentStringsA over the process environment.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/linux/registry.h"
#include "platform/linux/system.h"

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) {
      return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The variable's value; Windows names compare case-insensitively, so an exact match
// is preferred and any other spelling accepted. Every Windows process has SystemRoot and
// windir, so they name the Windows directory unless the environment says otherwise.
const char* lookUp(const std::string& name) {
  if (const char* exact = std::getenv(name.c_str())) return exact;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::size_t equals = text.find('=');
    if (equals != std::string_view::npos && equalsIgnoringCase(text.substr(0, equals), name)) {
      return *entry + equals + 1;
    }
  }
  if (equalsIgnoringCase(name, "SystemRoot") || equalsIgnoringCase(name, "windir")) {
    return platform::windowsDirectory;
  }
  return nullptr;
}

std::string expand(std::string_view source) {
  std::string result;
  while (!source.empty()) {
    const std::size_t open = source.find('%');
    if (open == std::string_view::npos) break;
    const std::size_t close = source.find('%', open + 1);
    if (close == std::string_view::npos) break;
    result.append(source.substr(0, open));
    const std::string name(source.substr(open + 1, close - open - 1));
    const char* value = name.empty() ? nullptr : lookUp(name);
    if (value != nullptr) {
      result.append(value);
      source.remove_prefix(close + 1);
    } else {
      // Kept as written; the closing '%' may open the next reference.
      result.append(source.substr(open, close - open));
      source.remove_prefix(close);
    }
  }
  result.append(source);
  return result;
}

}  // namespace

DWORD ExpandEnvironmentStringsA(LPCSTR lpSrc, LPSTR lpDst, DWORD nSize) {
  if (lpSrc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::string expanded = expand(lpSrc);
  if (expanded.size() >= 0xFFFFFFFFu) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  const DWORD needed = static_cast<DWORD>(expanded.size() + 1);
  if (lpDst != nullptr && nSize >= needed) std::memcpy(lpDst, expanded.c_str(), needed);
  return needed;
}
