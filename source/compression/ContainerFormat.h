// The layout shared by the container's writer and reader.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace compression::container {

// The buffer size before the zlib stream: unsigned 32-bit, little-endian.
constexpr std::size_t headerSize = 4;

// Messages quote at most this many leading bytes of the data, raw.
constexpr std::size_t quotedBytes = 256;

inline void writeHeader(char* target, std::uint32_t value) {
  for (std::size_t i = 0; i < headerSize; ++i) target[i] = static_cast<char>(value >> (8 * i));
}

// Needs headerSize bytes at source.
inline std::uint32_t readHeader(const char* source) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < headerSize; ++i) {
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(source[i])) << (8 * i);
  }
  return value;
}

inline std::string leadingBytes(const std::vector<char>& data) {
  return std::string(data.data(), std::min(quotedBytes, data.size()));
}

}  // namespace compression::container
