// Reads the definition container written by ZlibCompressionStream.
#pragma once

#include "compression/CompressionStream.h"

namespace compression {

class ZlibUncompressionStream : public UncompressionStream {
 public:
  // The header is the most the data may grow to; a header above maximumOutputSize is
  // refused before anything is inflated. Memory grows with what the stream really yields,
  // so a hostile header costs nothing. Throws CompressionException for a short or damaged
  // container, output beyond the header (zlib's buffer error) or memory that cannot be
  // had; exceptions::UnexpectedException for anything else. Any thread may call it.
  void uncompress(std::vector<char>& output, const std::vector<char>& input,
                  std::uint32_t maximumOutputSize) const override;
};

}  // namespace compression
