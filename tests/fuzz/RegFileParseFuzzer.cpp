// Fuzzes the ".reg" reader: any bytes parse or fail with RegFileException, and what
// parses and can be written reads back as the same keys and values.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "windows/registry/RegFileException.h"
#include "windows/registry/RegFileFormatter.h"
#include "windows/registry/RegFileParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace windows::registry;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  RegFile file;
  try {
    file = parseRegFile(bytes);
  } catch (const RegFileException&) {
    return 0;
  }
  std::string written;
  try {
    written = formatRegFile(file);
  } catch (const RegFileException&) {
    return 0;  // a name with a line break, or REGEDIT4 string bytes that are not UTF-8
  }
  if (parseRegFile(written).keys != file.keys) std::abort();
  return 0;
}
