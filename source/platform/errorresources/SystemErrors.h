// The system's own text for a Windows error code, as every error message ends with it.
#pragma once

#include <string>

namespace platform::errorresources {

class SystemErrors {
 public:
  // "System error message: " followed by the system's text for code (normally ending in
  // "\r\n"), or by a not-found sentence when the system has no text for it. Never throws.
  // Call it on the thread of the failed call, before any other system call.
  static std::string map(int errorCode) noexcept;
};

}  // namespace platform::errorresources
