// Compression of definition data into the container, in one zlib call at the best level.
#include "compression/ZlibCompressionStream.h"

#include <zlib.h>

#include <new>
#include <string>

#include "compression/CompressionException.h"
#include "compression/ContainerFormat.h"

namespace compression {
namespace {

std::string allocationMessage(const std::vector<char>& input, std::uint64_t bufferSize) {
  return "Error allocating memory buffer to uncompress data.\nUncompressed data size: " +
         std::to_string(input.size()) + ".\nTrying to allocate " + std::to_string(bufferSize) +
         " bytes.\nThe first bytes in the uncompressed data:\n;" + container::leadingBytes(input);
}

}  // namespace

void ZlibCompressionStream::compress(std::vector<char>& output, const std::vector<char>& input,
                                     std::uint32_t maximumBufferSize) const {
  // Twice the input and a little more: room for zlib's worst case, and what readers
  // take as the most the data can grow to.
  const std::uint64_t bufSize = 2 * static_cast<std::uint64_t>(input.size()) + 12;
  if (bufSize > maximumBufferSize) throw CompressionException(allocationMessage(input, bufSize));

  std::vector<char> buffer;
  try {
    buffer.resize(container::headerSize + bufSize);
  } catch (const std::bad_alloc&) {
    throw CompressionException(allocationMessage(input, bufSize));
  }
  uLongf compressedSize = static_cast<uLongf>(bufSize);
  const int result =
      compress2(reinterpret_cast<Bytef*>(buffer.data() + container::headerSize), &compressedSize,
                reinterpret_cast<const Bytef*>(input.data()), input.size(), Z_BEST_COMPRESSION);
  if (result != Z_OK) {
    throw CompressionException("Error compressing data using the 'compress2' call.\nError code: " +
                               std::to_string(result) + "\n");
  }
  container::writeHeader(buffer.data(), static_cast<std::uint32_t>(bufSize));
  buffer.resize(container::headerSize + compressedSize);
  buffer.shrink_to_fit();
  output.swap(buffer);
}

}  // namespace compression
