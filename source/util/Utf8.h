// UTF-8 validity and the repair of narrow text that is not valid UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace util {

// Whether text is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUtf8(std::string_view text);

// text with each maximal invalid sequence replaced by U+FFFD, as a decoder that replaces
// what it cannot read does (one replacement per maximal subpart); valid text is unchanged.
std::string withInvalidUtf8Replaced(std::string_view text);

}  // namespace util
