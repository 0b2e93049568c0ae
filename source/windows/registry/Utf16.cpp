// UTF-8 and UTF-16LE conversions.
#include "windows/registry/Utf16.h"

#include "platform/Utf8.h"

namespace windows::registry {
namespace {

// Appends one 16-bit unit low byte first, so it must be below 0x10000; for example, 0x20AC gives
// the bytes 0xAC and 0x20.
void appendUnit(std::string& out, char32_t unit) {
  out += static_cast<char>(unit & 0xFF);
  out += static_cast<char>(unit >> 8);
}

}  // namespace

std::optional<std::string> utf8ToUtf16le(std::string_view text) {
  std::string out;
  // Pure ASCII takes exactly two bytes per byte of input; longer characters may take up to four
  // bytes.
  out.reserve(text.size() * 2);
  char32_t c = 0;
  for (std::size_t i = 0; i < text.size();) {
    // Runs of ASCII, most of any registry file, go without decoding.
    std::size_t ascii = i;
    while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80) ++ascii;
    if (ascii > i) {
      const std::size_t start = out.size();
      // Resizing fills the new bytes with zeros, so only the low bytes need writing; for example,
      // "A" becomes 0x41 0x00.
      out.resize(start + 2 * (ascii - i));
      for (std::size_t j = i; j < ascii; ++j) out[start + 2 * (j - i)] = text[j];
      i = ascii;
      continue;
    }
    const std::size_t length = platform::decodeUtf8(text, i, c);
    // A decoded length of 0 is taken as malformed input, and the whole conversion yields nothing.
    if (length == 0) return std::nullopt;
    i += length;
    // For example, U+1F600 minus 0x10000 is 0xF600, which gives the high unit 0xD800 + 0x3D =
    // 0xD83D and the low unit 0xDC00 + 0x200 = 0xDE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      appendUnit(out, 0xD800 + (c >> 10));
      appendUnit(out, 0xDC00 + (c & 0x3FF));
    } else {
      appendUnit(out, c);
    }
  }
  return out;
}

std::optional<std::string> utf16leToUtf8(std::string_view bytes) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(bytes.size() / 2);
  const auto unit = [&](std::size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(bytes[i]) |
                                 (static_cast<unsigned char>(bytes[i + 1]) << 8));
  };
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    char32_t c = unit(i);
    // A low surrogate here has no high one before it.
    if (c >= 0xDC00 && c <= 0xDFFF) return std::nullopt;
    if (c >= 0xD800 && c <= 0xDBFF) {
      // A high surrogate in the last two bytes has no partner.
      if (i + 2 >= bytes.size()) return std::nullopt;
      const char32_t low = unit(i + 2);
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      // This is the inverse of the split above: 0xD83D with 0xDE00 gives back 0x1F600, and i then
      // skips the low unit.
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    platform::appendUtf8(out, c);
  }
  return out;
}

}  // namespace windows::registry
