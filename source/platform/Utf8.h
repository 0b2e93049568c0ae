// UTF-8, the system's narrow text encoding here: decoding and encoding code points.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Decodes the code point starting at text[index]: the length of its sequence, or 0 when
// the bytes there are not well-formed UTF-8 (overlong, surrogate, truncated, too large).
std::size_t decodeUtf8(std::string_view text, std::size_t index, char32_t& codePoint);
// Appends the UTF-8 form of a code point (at most U+10FFFF).
void appendUtf8(std::string& out, char32_t codePoint);
bool isUtf8(std::string_view text);

}  // namespace platform
