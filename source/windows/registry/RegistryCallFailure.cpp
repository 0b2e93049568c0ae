// Building and throwing the registry failure messages.
#include "windows/registry/RegistryCallFailure.h"

#include "platform/errorresources/SystemErrors.h"
#include "windows/registry/RegistryExceptions.h"

namespace windows::registry::detail {

// The default end is two line breaks, between the subject and the system's text.
std::string failureMessage(const char* prefix, const std::string& subject, LONG result,
                           const char* end) {
  return prefix + subject + end + platform::errorresources::SystemErrors::map(result);
}

void throwCallFailure(const CallFailure& texts, Missing missing, const std::string& subject,
                      LONG result) {
  // Access denied is tested first, then not found. A code whose prefix is null falls through to
  // the generic message.
  if (result == static_cast<LONG>(ERROR_ACCESS_DENIED) && texts.accessDenied) {
    throw RegistryAccessDeniedException(
        failureMessage(texts.accessDenied, subject, result, texts.accessDeniedEnd));
  }
  if (result == static_cast<LONG>(ERROR_FILE_NOT_FOUND) && texts.notFound) {
    const std::string message = failureMessage(texts.notFound, subject, result);
    // missing only picks between the key and value exceptions; both carry the same message.
    if (missing == Missing::KEY) throw RegistryKeyNotFoundException(message);
    throw RegistryValueNotFoundException(message);
  }
  throw RegistryException(failureMessage(texts.generic, subject, result));
}

}  // namespace windows::registry::detail
