// Expansion through ExpandEnvironmentStringsA, with its three failure messages.
#include "windows/registry/ExpandEnvironmentStrings.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/errorresources/SystemErrors.h"
#include "windows/registry/RegistryExceptions.h"

namespace windows::registry {

// The text is expanded in two calls to expand: one with no buffer, to learn the size, and one into
// a buffer sized from that answer. Each failure throws RegistryExpandException with the system's
// text for the error code.
std::string expandEnvironmentStrings(const std::string& text, ExpandFunction expand) {
  using platform::errorresources::SystemErrors;
  // A text of zero or one character cannot hold a %NAME% pair, so it is returned without calling
  // expand.
  if (text.size() < 2) return text;
  const std::string length = std::to_string(text.size());

  const DWORD needed = expand(text.c_str(), nullptr, 0);
  if (needed == 0) {
    // The code is read straight after the failed call, before any other call can replace it.
    const DWORD code = GetLastError();
    throw RegistryExpandException(
        "Error determining size of environment variable using 'ExpandEnvironmentStrings'.\n"
        "Unexpanded string size: " +
        length + "\n" + "Unexpanded variable: " + text + "\n" +
        SystemErrors::map(static_cast<int>(code)));
  }

  // Twice what the system asks for, and more, against a size reported too small.
  const DWORD bufferSize = needed * 2 + 50;
  // The buffer starts zero-filled, so strnlen below finds an end even where the call wrote less
  // than the whole buffer.
  std::vector<char> buffer(bufferSize, '\0');
  const DWORD reported = expand(text.c_str(), buffer.data(), bufferSize);
  if (reported == 0) {
    const DWORD code = GetLastError();
    throw RegistryExpandException(
        "Error when expanding environment variable using 'ExpandEnvironmentStrings'.\n"
        "Unexpanded string size: " +
        length + "\n" + "Unexpanded string: " + text + "\n" + "Expanded buffer size: " +
        std::to_string(bufferSize) + "\n" + "System error code: " + std::to_string(code) + "\n" +
        SystemErrors::map(static_cast<int>(code)));
  }

  const std::string expanded(buffer.data(), ::strnlen(buffer.data(), buffer.size()));
  // A count at or past the buffer's last slot means the result may be cut short. For example,
  // needed 20 gives bufferSize 90, and a reported 89 or more throws, with the text as it stands in
  // the message.
  if (reported >= bufferSize - 1) {
    throw RegistryExpandException(
        "Problems expanding environmental varible.\n"
        "Suggested expanded size from 'ExpandEnvironmentStrings' (*2 + 50): " +
        std::to_string(bufferSize) + "\n" +
        "Actual expanded size from 'ExpandEnvironmentStrings': " + std::to_string(reported) + "\n" +
        "Unexpanded string size: " + length + "\n" + "Unexpanded string: " + text + "\n" +
        "Expanded string size: " + std::to_string(expanded.size()) + "\n" +
        "Expanded string: " + expanded + "\n");
  }
  return expanded;
}

}  // namespace windows::registry
