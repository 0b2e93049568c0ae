// UTF-8 checks after the table of well-formed byte sequences.
#include "util/Utf8.h"

#include <cstdint>
#include <cstring>

namespace util {
namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

// The length of the well-formed sequence at text[at], or 0 when it is not one; then
// invalidLength is the length of its maximal subpart (at least 1), which one
// replacement stands for.
std::size_t sequenceLength(std::string_view text, std::size_t at, std::size_t& invalidLength) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  unsigned char low = 0x80;  // the allowed range of the second byte
  unsigned char high = 0xBF;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;  // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;  // overlong
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    invalidLength = 1;
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const bool fits = at + i < text.size() && byte(at + i) >= (i == 1 ? low : 0x80) &&
                      byte(at + i) <= (i == 1 ? high : 0xBF);
    if (!fits) {
      invalidLength = i;
      return 0;
    }
  }
  return length;
}

// Where the first invalid sequence starts, or text.size(). Runs of ASCII go eight bytes
// at a time.
std::size_t firstInvalid(std::string_view text, std::size_t from) {
  std::size_t at = from;
  while (at < text.size()) {
    if (at + 8 <= text.size()) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + at, sizeof word);
      if ((word & 0x8080808080808080ull) == 0) {
        at += 8;
        continue;
      }
    }
    std::size_t invalidLength = 0;
    const std::size_t length = sequenceLength(text, at, invalidLength);
    if (length == 0) return at;
    at += length;
  }
  return text.size();
}

}  // namespace

bool isValidUtf8(std::string_view text) { return firstInvalid(text, 0) == text.size(); }

std::string withInvalidUtf8Replaced(std::string_view text) {
  std::string result;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t invalid = firstInvalid(text, at);
    result.append(text.substr(at, invalid - at));
    if (invalid == text.size()) break;
    std::size_t invalidLength = 0;
    sequenceLength(text, invalid, invalidLength);
    result.append(REPLACEMENT);
    at = invalid + invalidLength;
  }
  return result;
}

}  // namespace util
