// Writing ".reg" files.
#pragma once

#include <string>

#include "windows/registry/RegFile.h"

namespace windows::registry {

// The file in "Windows Registry Editor Version 5.00" format, UTF-16LE with its byte-order
// mark and CR LF line ends, as the system's editor writes it: quoted strings where the
// data is a plain terminated string, dword: for four-byte DWORDs, hex otherwise. Throws
// RegFileException for a name or string that is not UTF-8 or a key name with a line break.
std::string formatRegFile(const RegFile& file);

}  // namespace windows::registry
