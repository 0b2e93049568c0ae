// Upper-case mapping of the letters the store folds.
#include "platform/linux/registry/KeyNameFolding.h"

#include <cstdint>

#include "platform/Utf8.h"

namespace platform::registry {
namespace {

// A run of code points [first, last] whose lower-case letters map by delta; with
// alternate set only the code points of the given parity (0 even, 1 odd) are lower case.
struct CaseRange {
  char32_t first;
  char32_t last;
  int delta;
  int parity;  // -1: every code point, else the parity of the lower-case ones
};

constexpr CaseRange caseRanges[] = {
    {0x00E0, 0x00F6, -0x20, -1}, {0x00F8, 0x00FE, -0x20, -1}, {0x00FF, 0x00FF, 0x79, -1},
    {0x0101, 0x012F, -1, 1},     {0x0133, 0x0137, -1, 1},     {0x013A, 0x0148, -1, 0},
    {0x014B, 0x0177, -1, 1},     {0x017A, 0x017E, -1, 0},     {0x03AC, 0x03AC, -0x26, -1},
    {0x03AD, 0x03AF, -0x25, -1}, {0x03B1, 0x03C1, -0x20, -1}, {0x03C2, 0x03C2, -0x1F, -1},
    {0x03C3, 0x03CB, -0x20, -1}, {0x03CC, 0x03CC, -0x40, -1}, {0x03CD, 0x03CE, -0x3F, -1},
    {0x0430, 0x044F, -0x20, -1}, {0x0450, 0x045F, -0x50, -1}, {0x0461, 0x0481, -1, 1},
    {0x048B, 0x04BF, -1, 1},     {0x04C2, 0x04CE, -1, 0},     {0x04CF, 0x04CF, -0x0F, -1},
    {0x04D1, 0x052F, -1, 1},     {0x0561, 0x0586, -0x30, -1}, {0x1E01, 0x1E95, -1, 1},
    {0x1EA1, 0x1EFF, -1, 1},     {0xFF41, 0xFF5A, -0x20, -1},
};

char32_t upper(char32_t c) {
  for (const CaseRange& range : caseRanges) {
    if (c < range.first) break;
    if (c > range.last) continue;
    if (range.parity >= 0 && static_cast<int>(c & 1) != range.parity) return c;
    return static_cast<char32_t>(static_cast<std::int32_t>(c) + range.delta);
  }
  return c;
}

}  // namespace

std::string foldName(std::string_view name) {
  std::string folded;
  folded.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    const char ch = name[i];
    if (static_cast<unsigned char>(ch) < 0x80) {
      folded += (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
      ++i;
      continue;
    }
    char32_t c = 0;
    const std::size_t length = decodeUtf8(name, i, c);
    if (length == 0) {
      folded += ch;
      ++i;
      continue;
    }
    appendUtf8(folded, upper(c));
    i += length;
  }
  return folded;
}

}  // namespace platform::registry
