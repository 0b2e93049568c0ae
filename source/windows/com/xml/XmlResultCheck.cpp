// Turns failed results of the XML layer into XMLException.
#include "windows/com/xml/XmlResultCheck.h"

#include "platform/errorresources/SystemErrors.h"
#include "windows/com/xml/XMLException.h"

namespace windows::com::xml {

void checkResult(HRESULT result, const std::string& message) {
  if (result == S_OK) return;
  const DWORD lastError = GetLastError();
  throw XMLException(message + "\n\n" +
                     platform::errorresources::SystemErrors::map(static_cast<int>(lastError)));
}

}  // namespace windows::com::xml
