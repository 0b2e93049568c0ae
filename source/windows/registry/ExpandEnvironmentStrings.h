// %NAME% references of registry texts replaced from the environment.
#pragma once

#include <string>

#include "platform/win32.h"

namespace windows::registry {

// The system call that expands; tests hand in others to reach the failure paths.
using ExpandFunction = DWORD (*)(LPCSTR source, LPSTR destination, DWORD size);

// text with its references replaced by the system; a text shorter than two characters
// as it is. Throws RegistryExpandException when the system fails.
std::string expandEnvironmentStrings(const std::string& text,
                                     ExpandFunction expand = &ExpandEnvironmentStringsA);

}  // namespace windows::registry
