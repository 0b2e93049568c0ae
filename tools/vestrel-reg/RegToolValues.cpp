// Encoding and showing value data for vestrel-reg.
#include "RegToolValues.h"

#include <cstdio>
#include <cstring>

namespace vestrel_reg {
namespace {

struct TypeName {
  DWORD type;
  const char* name;
};

// typeName searches this table in order, and a type missing from it is shown as 0x with lowercase
// hex digits instead of a name.
constexpr TypeName typeNames[] = {
    {REG_NONE, "REG_NONE"},
    {REG_SZ, "REG_SZ"},
    {REG_EXPAND_SZ, "REG_EXPAND_SZ"},
    {REG_BINARY, "REG_BINARY"},
    {REG_DWORD, "REG_DWORD"},
    {REG_DWORD_BIG_ENDIAN, "REG_DWORD_BIG_ENDIAN"},
    {REG_LINK, "REG_LINK"},
    {REG_MULTI_SZ, "REG_MULTI_SZ"},
    {REG_RESOURCE_LIST, "REG_RESOURCE_LIST"},
    {REG_FULL_RESOURCE_DESCRIPTOR, "REG_FULL_RESOURCE_DESCRIPTOR"},
    {REG_RESOURCE_REQUIREMENTS_LIST, "REG_RESOURCE_REQUIREMENTS_LIST"},
    {REG_QWORD, "REG_QWORD"},
};

// A number in decimal or with 0x in hexadecimal, at most max.
unsigned long long parseNumber(const std::string& text, unsigned long long max,
                               const char* typeName) {
  // Hexadecimal needs at least one digit after the prefix, so "0x" alone is read as decimal and
  // fails at 'x'; only an empty text leaves digits empty.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  const unsigned base = hex ? 16 : 10;
  unsigned long long number = 0;
  bool valid = !digits.empty();
  for (char c : digits) {
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (hex && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (hex && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      valid = false;
      break;
    }
    // The check runs before multiplying, so number * base + digit never exceeds max. For
    // REG_DWORD, "4294967296" reaches number 429496729 at its last digit 6, and (4294967295 - 6) /
    // 10 = 429496728 is smaller, so the text is rejected.
    if (number > (max - digit) / base) {
      valid = false;
      break;
    }
    number = number * base + digit;
  }
  if (!valid) {
    throw UsageError("'" + text + "' is no " + typeName +
                     " (a number in decimal, or in hexadecimal after 0x, that fits its size)");
  }
  return number;
}

// The lowest byte comes first, so 0x1234 with 4 bytes gives 34 12 00 00. Bits above the requested
// size are dropped.
std::string littleEndian(unsigned long long number, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((number >> (8 * i)) & 0xFF);
  return out;
}

std::string hexBytes(const std::string& text) {
  // An odd length is rejected before any digit is checked. Empty text gives empty data.
  if (text.size() % 2 != 0) throw UsageError("binary data needs an even number of hex digits");
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    unsigned value = 0;
    for (std::size_t k = i; k < i + 2; ++k) {
      const char c = text[k];
      unsigned digit;
      if (c >= '0' && c <= '9') {
        digit = static_cast<unsigned>(c - '0');
      } else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
        digit = static_cast<unsigned>((c | 0x20) - 'a' + 10);
      } else {
        throw UsageError("binary data takes hex digits only, not '" + std::string(1, c) + "'");
      }
      value = value * 16 + digit;
    }
    bytes += static_cast<char>(value);
  }
  return bytes;
}

std::string upperHex(const std::string& bytes) {
  std::string out;
  char digits[3];
  for (unsigned char byte : bytes) {
    // Two hex digits plus the terminating zero fill the three chars.
    std::snprintf(digits, sizeof digits, "%02X", byte);
    out += digits;
  }
  return out;
}

}  // namespace

ValueData encodeValueData(const std::string& type, const std::string& text,
                          const std::string& separator) {
  // The zero is appended as data, so the bytes are one longer than the text.
  if (type == "REG_SZ") return {REG_SZ, text + '\0'};
  if (type == "REG_EXPAND_SZ") return {REG_EXPAND_SZ, text + '\0'};
  if (type == "REG_MULTI_SZ") {
    std::string bytes;
    // Each piece is followed by a zero, and a final zero closes the list. For example, "a\0b" with
    // the default literal backslash-zero separator gives a 0 b 0 0, and empty text gives two
    // zeros.
    for (std::size_t start = 0;;) {
      const std::size_t end = text.find(separator, start);
      bytes += text.substr(start, end == std::string::npos ? std::string::npos : end - start);
      bytes += '\0';
      if (end == std::string::npos) break;
      start = end + separator.size();
    }
    return {REG_MULTI_SZ, bytes + '\0'};
  }
  if (type == "REG_DWORD") {
    // Empty data stores the number 0.
    return {REG_DWORD,
            littleEndian(parseNumber(text.empty() ? "0" : text, 0xFFFFFFFFull, "REG_DWORD"), 4)};
  }
  if (type == "REG_QWORD") {
    return {REG_QWORD, littleEndian(parseNumber(text.empty() ? "0" : text, ~0ull, "REG_QWORD"), 8)};
  }
  if (type == "REG_BINARY") return {REG_BINARY, hexBytes(text)};
  if (type == "REG_NONE") return {REG_NONE, hexBytes(text)};
  throw UsageError("unsupported type '" + type +
                   "' (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD, REG_QWORD, REG_BINARY, "
                   "REG_NONE)");
}

std::string typeName(DWORD type) {
  for (const TypeName& entry : typeNames) {
    if (entry.type == type) return entry.name;
  }
  return "0x" + [&] {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%x", static_cast<unsigned>(type));
    return std::string(digits);
  }();
}

std::string describeValueData(DWORD type, const std::string& bytes) {
  // Text stops at the first zero byte, or at the end if there is none, so data without a
  // terminator still shows.
  if (type == REG_SZ || type == REG_EXPAND_SZ)
    return std::string(bytes.c_str(), ::strnlen(bytes.c_str(), bytes.size()));
  if (type == REG_MULTI_SZ) {
    // The strings joined by \0, as the reg command shows them.
    std::string text;
    // An empty string, meaning a zero right after the previous one, ends the loop as the list's
    // closing zero. So a 0 b 0 0 shows as a\0b.
    for (std::size_t start = 0; start < bytes.size();) {
      const std::size_t end = std::min(bytes.find('\0', start), bytes.size());
      if (end == start) break;
      if (!text.empty()) text += "\\0";
      text += bytes.substr(start, end - start);
      start = end + 1;
    }
    return text;
  }
  // Numbers are shown only at their exact size; any other length falls through to hex bytes. The
  // bytes are read from last to first, so 34 12 00 00 gives 0x1234.
  if ((type == REG_DWORD && bytes.size() == 4) || (type == REG_QWORD && bytes.size() == 8)) {
    unsigned long long number = 0;
    for (std::size_t i = bytes.size(); i-- > 0;)
      number = (number << 8) | static_cast<unsigned char>(bytes[i]);
    char digits[24];
    std::snprintf(digits, sizeof digits, "0x%llx", number);
    return digits;
  }
  return upperHex(bytes);
}

}  // namespace vestrel_reg
