// Base64 encoding and the lenient, stop-at-first-non-alphabet decoding of signature values.
#include "util/Base64.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace util {
namespace {

constexpr std::string_view alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char pad = '=';
constexpr int notInAlphabet = -1;

// Built at compile time. Every byte outside the alphabet, the pad included, maps to notInAlphabet,
// so padding is tested separately with isPad.
constexpr std::array<int, 256> makeDecodeTable() {
  std::array<int, 256> table{};
  table.fill(notInAlphabet);
  for (std::size_t i = 0; i < alphabet.size(); ++i) {
    table[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
  }
  return table;
}

constexpr std::array<int, 256> decodeTable = makeDecodeTable();

// The six-bit value of the character at index, or notInAlphabet (also past the end).
int sextet(std::string_view text, std::size_t index) {
  if (index >= text.size()) return notInAlphabet;
  return decodeTable[static_cast<unsigned char>(text[index])];
}

bool isPad(std::string_view text, std::size_t index) {
  return index < text.size() && text[index] == pad;
}

}  // namespace

std::string Base64::encode(std::span<const char> bytes) {
  std::string text;
  // Four characters for each started group of three bytes, so 5 bytes reserve 8.
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = 0;
    for (std::size_t j = 0; j < 3; ++j) {
      // The missing bytes of a short last group shift in as zeros: the single byte 0x4D makes the
      // group 0x4D0000, which encodes as "TQ==".
      group = group << 8 | (j < count ? static_cast<unsigned char>(bytes[i + j]) : 0u);
    }
    text += alphabet[group >> 18];
    text += alphabet[(group >> 12) & 0x3F];
    text += count > 1 ? alphabet[(group >> 6) & 0x3F] : pad;
    text += count > 2 ? alphabet[group & 0x3F] : pad;
  }
  return text;
}

std::optional<std::vector<char>> Base64::decode(std::string_view text) {
  std::vector<char> bytes;
  bytes.reserve(text.size() / 4 * 3);
  bool padSeen = false;
  for (std::size_t i = 0;; i += 4) {
    const int first = sextet(text, i);
    // Past the end or at a blank, the text stops here. A group after a padded one also ends
    // decoding, even if it starts with an alphabet character.
    if (first == notInAlphabet || padSeen) return bytes;
    const int second = sextet(text, i + 1);
    // A pad cannot stand second, since the table maps it to notInAlphabet, so "T===" gives empty.
    if (second == notInAlphabet) return std::nullopt;

    const bool thirdIsPad = isPad(text, i + 2);
    const int third = thirdIsPad ? 0 : sextet(text, i + 2);
    if (third == notInAlphabet) return std::nullopt;

    const bool fourthIsPad = isPad(text, i + 3);
    // After a padded third character only a second pad may follow.
    const int fourth = fourthIsPad ? 0 : (thirdIsPad ? notInAlphabet : sextet(text, i + 3));
    if (fourth == notInAlphabet) return std::nullopt;

    const std::uint32_t group = static_cast<std::uint32_t>(first) << 18 |
                                static_cast<std::uint32_t>(second) << 12 |
                                static_cast<std::uint32_t>(third) << 6 |
                                static_cast<std::uint32_t>(fourth);
    // For "TQ==", 19 and 16 give the group 0x4D0000 and only the byte 0x4D is kept; each pad drops
    // one trailing byte.
    bytes.push_back(static_cast<char>(group >> 16));
    if (!thirdIsPad) bytes.push_back(static_cast<char>((group >> 8) & 0xFF));
    if (!fourthIsPad) bytes.push_back(static_cast<char>(group & 0xFF));
    // Once a group has padding, the next pass stops before reading another group.
    padSeen = thirdIsPad || fourthIsPad;
  }
}

}  // namespace util
