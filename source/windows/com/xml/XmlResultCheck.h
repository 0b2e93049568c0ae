// The one check every call of the XML layer passes its result through.
#pragma once

#include <string>

#include "platform/win32.h"

namespace windows::com::xml {

// Throws XMLException with message, "\n\n" and the system's text for the thread's last
// error code (read now, whatever set it) unless result is S_OK; S_FALSE fails too.
void checkResult(HRESULT result, const std::string& message);

}  // namespace windows::com::xml
