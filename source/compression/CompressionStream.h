// The container of compressed definition files: writing and reading it.
#pragma once

#include <cstdint>
#include <vector>

namespace compression {

class CompressionStream {
 public:
  virtual ~CompressionStream() = default;
  // Fills output with a container holding input. Throws CompressionException, output
  // left unchanged, when the buffer it needs exceeds maximumBufferSize.
  virtual void compress(std::vector<char>& output, const std::vector<char>& input,
                        std::uint32_t maximumBufferSize) const = 0;
};

class UncompressionStream {
 public:
  virtual ~UncompressionStream() = default;
  // Fills output with the data the container input holds. Throws CompressionException,
  // output left unchanged, on damaged data or an output beyond maximumOutputSize.
  virtual void uncompress(std::vector<char>& output, const std::vector<char>& input,
                          std::uint32_t maximumOutputSize) const = 0;
};

}  // namespace compression
