// UTF-8 and UTF-16LE conversions for ".reg" files, which the system writes in UTF-16LE.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace windows::registry {

// The UTF-16LE bytes of UTF-8 text; none when text is not well-formed UTF-8.
std::optional<std::string> utf8ToUtf16le(std::string_view text);
// The UTF-8 text of UTF-16LE bytes; none for an odd length or an unpaired surrogate.
std::optional<std::string> utf16leToUtf8(std::string_view bytes);

}  // namespace windows::registry
