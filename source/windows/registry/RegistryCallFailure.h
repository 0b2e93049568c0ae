// The messages and exceptions of failed registry calls, as the failure table words them.
#pragma once

#include <string>

#include "platform/win32.h"

namespace windows::registry::detail {

// The sentence prefixes of one operation, chosen by the call's result code.
struct CallFailure {
  const char* accessDenied;  // for ERROR_ACCESS_DENIED; null: the generic prefix
  const char* notFound;      // for ERROR_FILE_NOT_FOUND; null: the generic prefix
  const char* generic;       // for any other code
  // What follows the subject in the access-denied message.
  const char* accessDeniedEnd = "\n\n";
};

// Which exception a missing object gets.
enum class Missing { KEY, VALUE };

// prefix + subject + end + the system's text for result.
std::string failureMessage(const char* prefix, const std::string& subject, LONG result,
                           const char* end = "\n\n");

// Throws RegistryAccessDeniedException, RegistryKeyNotFoundException or
// RegistryValueNotFoundException (as missing says), or RegistryException.
[[noreturn]] void throwCallFailure(const CallFailure& texts, Missing missing,
                                   const std::string& subject, LONG result);

}  // namespace windows::registry::detail
