// Reading the definition container by inflating in steps, so that memory follows the data.
#include "compression/ZlibUncompressionStream.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <new>
#include <string>

#include "compression/CompressionException.h"
#include "compression/ContainerFormat.h"
#include "exceptions/GeneralExceptions.h"
#include "platform/errorresources/SystemErrors.h"
#include "platform/win32.h"

namespace compression {
namespace {

// The first allocation when the header allows more: enough for typical XML in one step.
constexpr std::uint64_t firstStep = 64 * 1024;
constexpr std::uint64_t expectedRatio = 4;

std::string allocationMessage(const std::vector<char>& input, std::uint32_t maximum,
                              std::uint32_t header) {
  return "Error allocating memory buffer to decompress data.\nCompressed data size: " +
         std::to_string(input.size()) + ".\nMax allowed data size: " + std::to_string(maximum) +
         ".\nTrying to allocate " + std::to_string(header) +
         " bytes.\nThe first bytes in the compressed data:\n" + container::leadingBytes(input);
}

std::string zlibErrorMessage(int result) {
  return "Error decompressing data using the 'uncompress' call.\nError code: " +
         std::to_string(result) + "\n";
}

// An inflate stream that ends with its owner.
class Inflater {
 public:
  Inflater() {
    const int result = inflateInit(&_stream);
    if (result != Z_OK) throw CompressionException(zlibErrorMessage(result));
  }
  ~Inflater() { inflateEnd(&_stream); }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  z_stream& stream() { return _stream; }

 private:
  z_stream _stream{};
};

// Inflates the zlib stream of input into at most capacity bytes, with the result codes
// of zlib's one-call uncompress: Z_BUF_ERROR when the data needs more room than
// capacity, Z_DATA_ERROR when it is damaged or ends early. The buffer grows as output
// arrives; a growth that cannot be had throws std::bad_alloc.
int inflateAll(const char* source, std::size_t sourceLength, std::uint64_t capacity,
               std::vector<char>& result) {
  Inflater inflater;
  z_stream& stream = inflater.stream();
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(source));
  std::size_t inputLeft = sourceLength;
  // zlib refuses a null output pointer even when there is no room.
  char noRoom = 0;
  std::vector<char> buffer;
  std::uint64_t produced = 0;
  int status = Z_OK;
  while (status == Z_OK) {
    if (stream.avail_in == 0 && inputLeft > 0) {
      stream.avail_in = static_cast<uInt>(std::min<std::size_t>(inputLeft, UINT_MAX));
      inputLeft -= stream.avail_in;
    }
    if (stream.avail_out == 0) {
      produced = stream.total_out;
      if (produced == buffer.size() && produced < capacity) {
        const std::uint64_t wanted = buffer.empty()
            ? std::max(firstStep, expectedRatio * sourceLength)
            : 2 * static_cast<std::uint64_t>(buffer.size());
        buffer.resize(static_cast<std::size_t>(std::min(capacity, wanted)));
      }
      const std::uint64_t room = buffer.size() - produced;
      stream.next_out = room == 0 ? reinterpret_cast<Bytef*>(&noRoom)
                                  : reinterpret_cast<Bytef*>(buffer.data() + produced);
      stream.avail_out = static_cast<uInt>(std::min<std::uint64_t>(room, UINT_MAX));
    }
    status = inflate(&stream, Z_NO_FLUSH);
  }
  produced = stream.total_out;
  if (status == Z_STREAM_END) {
    buffer.resize(static_cast<std::size_t>(produced));
    result.swap(buffer);
    return Z_OK;
  }
  if (status == Z_NEED_DICT) return Z_DATA_ERROR;
  // No progress with room left means the input ran out: the stream is cut short.
  if (status == Z_BUF_ERROR && produced < capacity) return Z_DATA_ERROR;
  return status;
}

}  // namespace

void ZlibUncompressionStream::uncompress(std::vector<char>& output, const std::vector<char>& input,
                                         std::uint32_t maximumOutputSize) const {
  try {
    if (input.size() < container::headerSize) {
      throw CompressionException(
          "Error decompressing data in 'ZlibUncompressionStream::uncompress'.\nThe compressed "
          "data size is too small.\n");
    }
    const std::uint32_t header = container::readHeader(input.data());
    if (maximumOutputSize < header) {
      throw CompressionException(allocationMessage(input, maximumOutputSize, header));
    }
    std::vector<char> result;
    int status = Z_OK;
    try {
      status = inflateAll(input.data() + container::headerSize,
                          input.size() - container::headerSize, header, result);
    } catch (const std::bad_alloc&) {
      throw CompressionException(allocationMessage(input, maximumOutputSize, header));
    }
    if (status != Z_OK) throw CompressionException(zlibErrorMessage(status));
    output.swap(result);
  } catch (const CompressionException&) {
    throw;
  } catch (...) {
    throw exceptions::UnexpectedException(
        "Unexpected ... exception in 'ZlibUncompressionStream::uncompress'.\n" +
        platform::errorresources::SystemErrors::map(static_cast<int>(GetLastError())));
  }
}

}  // namespace compression
