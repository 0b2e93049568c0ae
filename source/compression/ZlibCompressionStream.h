// Writes the definition container: a four-byte buffer size, then one zlib stream.
#pragma once

#include "compression/CompressionStream.h"

namespace compression {

class ZlibCompressionStream : public CompressionStream {
 public:
  // The header holds 2 x input size + 12, the buffer compressed into. Throws
  // CompressionException when that exceeds maximumBufferSize or zlib fails.
  void compress(std::vector<char>& output, const std::vector<char>& input,
                std::uint32_t maximumBufferSize) const override;
};

}  // namespace compression
