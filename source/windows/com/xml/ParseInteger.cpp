// Decimal integers from XML texts.
#include "windows/com/xml/ParseInteger.h"

#include <climits>
#include <cstdint>

#include "exceptions/GeneralExceptions.h"
#include "util/QuotedInput.h"

namespace windows::com::xml {
namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

int atoiValue(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && isSpace(text[i])) ++i;
  bool negative = false;
  // Only one sign is read: "+-5" stops at the second sign and gives 0.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // The negative limit is one more than INT_MAX, so "-2147483648" reaches INT_MIN exactly. 64 bits
  // keep value * 10 from overflowing before the clamp.
  const std::int64_t limit = negative ? -static_cast<std::int64_t>(INT_MIN) : INT_MAX;
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > limit) value = limit;  // stays saturated for any further digit
  }
  return static_cast<int>(negative ? -value : value);
}

int parseInteger(const std::string& text) {
  if (text.empty()) {
    throw exceptions::NumberFormatException("The empty string cannot be parsed into an integer");
  }
  const int value = atoiValue(text);
  // Zero is accepted only when the text begins with the digit 0. So " 0", "+0" and "abc" are
  // refused, while "0x" gives 0 and "12ab" gives 12.
  if (value == 0 && text[0] != '0') {
    throw exceptions::NumberFormatException("Error parsing the string [" + util::quotedInput(text) + "] to an integer");
  }
  return value;
}

}  // namespace windows::com::xml
