// Cutting long input in messages, so that a message stays readable and small.
#include "util/QuotedInput.h"

namespace util {

std::string quotedInput(std::string_view text) {
  if (text.size() <= QUOTED_INPUT_LIMIT) return std::string(text);
  std::size_t end = QUOTED_INPUT_LIMIT;
  // Back off continuation bytes so that the cut falls between characters.
  for (std::size_t back = 0; back < 3 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++back) --end;
  return std::string(text.substr(0, end)) + " [... cut: " + std::to_string(text.size()) + " bytes in all]";
}

}  // namespace util
