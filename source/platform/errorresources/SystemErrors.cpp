// Maps error codes to the system's message texts.
#include "platform/errorresources/SystemErrors.h"

#include <memory>

#include "exceptions/Assertion.h"
#include "platform/win32.h"

namespace platform::errorresources {
namespace {

// The deleter frees the buffer FormatMessageA allocated, even if building the result string
// throws.
struct LocalFreeDeleter {
  void operator()(char* buffer) const { LocalFree(buffer); }
};

}  // namespace

std::string SystemErrors::map(int errorCode) noexcept {
  const std::string prefix = "System error message: ";
  try {
    char* raw = nullptr;
    // ALLOCATE_BUFFER makes the system allocate the text and store its address in raw, hence the
    // pointer-to-pointer cast; IGNORE_INSERTS leaves placeholders unexpanded, as no arguments are
    // passed.
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(errorCode), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
        reinterpret_cast<LPSTR>(&raw), 0, nullptr);
    std::unique_ptr<char, LocalFreeDeleter> buffer(raw);
    // length counts the characters without the terminating NUL.
    if (length != 0 && buffer) return prefix + std::string(buffer.get(), length);
    return prefix + "The string representation of the error code [" + std::to_string(errorCode) +
           "] was not found.\r\n";
  } catch (...) {
    exceptions::reportAssertion("false", "\\source\\platform\\errorresources\\SystemErrors", 53);
    return "An unexpected exception was caught in static std::string SystemErrors::map(int "
           "errorCode, const ErrorMapper* fallbackErrors = 0) throw()\n";
  }
}

}  // namespace platform::errorresources
