// Reading ".reg" files.
#pragma once

#include <string>

#include "windows/registry/RegFile.h"

namespace windows::registry {

// Parses a whole file: "Windows Registry Editor Version 5.00" in UTF-16LE with its
// byte-order mark or in UTF-8, or "REGEDIT4" in UTF-8. String data of hex(1), hex(2) and
// hex(7) values is UTF-16LE in the first format and is stored as UTF-8. Throws
// RegFileException naming the line of the first error; nothing is applied.
RegFile parseRegFile(const std::string& bytes);

}  // namespace windows::registry
