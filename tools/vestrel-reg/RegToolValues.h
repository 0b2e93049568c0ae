// Value data as vestrel-reg reads it from the command line and shows it.
#pragma once

#include <string>

#include "RegToolArguments.h"
#include "platform/win32.h"

namespace vestrel_reg {

// The type and bytes of /t TYPE and /d DATA: strings get their terminating zero,
// REG_MULTI_SZ strings are split at separator, numbers are decimal or 0x-hexadecimal,
// binary data is hex digits. Throws UsageError for bad data or an unsupported type.
struct ValueData {
  DWORD type;
  std::string bytes;
};
ValueData encodeValueData(const std::string& typeName, const std::string& text,
                          const std::string& separator);

// The type's name as the reg command shows it.
std::string typeName(DWORD type);
// The data as the reg command shows it: strings as text, numbers as 0x-hexadecimal,
// anything else as hex digits.
std::string describeValueData(DWORD type, const std::string& bytes);

}  // namespace vestrel_reg
