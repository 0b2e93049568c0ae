// Input quoted in an error message: whole when short, cut and marked when long.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace util {

// Messages quote at most this many bytes of any one input.
constexpr std::size_t QUOTED_INPUT_LIMIT = 4096;

// text when it has at most QUOTED_INPUT_LIMIT bytes; otherwise its first bytes up to
// that limit (not splitting a UTF-8 character) followed by " [... cut: N bytes in all]".
std::string quotedInput(std::string_view text);

}  // namespace util
