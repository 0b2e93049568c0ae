// Base64 text of byte strings (standard alphabet, "=" padding, no line breaks).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace util {

class Base64 {
 public:
  // The Base64 text of bytes, without line breaks.
  static std::string encode(std::span<const char> bytes);

  // The bytes of text, read four characters at a time from the start. Decoding ends
  // quietly, with the bytes so far, at the end of the text, at a group that does not
  // start with an alphabet character (a blank, a line break, a "<") and after a group
  // with padding. Empty when a group is cut short or holds a character out of place.
  static std::optional<std::vector<char>> decode(std::string_view text);
};

}  // namespace util
