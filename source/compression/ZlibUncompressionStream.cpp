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
// Output beyond this size is not had by growing a buffer, because each growth holds the
// old buffer and the new one at once: the rest is counted first, then inflated straight
// into a buffer of the exact size.
constexpr std::uint64_t copyingGrowthLimit = 16 * 1024 * 1024;
constexpr std::size_t countingStep = 64 * 1024;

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

// An inflate stream that ends with its owner; a copy goes on from the same point.
class Inflater {
 public:
  Inflater() { check(inflateInit(&_stream)); }
  Inflater(Inflater& from) { check(inflateCopy(&_stream, &from._stream)); }
  ~Inflater() { inflateEnd(&_stream); }
  Inflater& operator=(const Inflater&) = delete;

  z_stream& stream() { return _stream; }

 private:
  static void check(int result) {
    if (result == Z_MEM_ERROR) throw std::bad_alloc();
    if (result != Z_OK) throw CompressionException(zlibErrorMessage(result));
  }

  z_stream _stream{};
};

// Hands the source to zlib in pieces that its 32-bit counts can hold.
struct Feed {
  const char* next;
  std::size_t left;

  void refill(z_stream& stream) {
    if (stream.avail_in != 0 || left == 0) return;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(next));
    stream.avail_in = static_cast<uInt>(std::min<std::size_t>(left, UINT_MAX));
    next += stream.avail_in;
    left -= stream.avail_in;
  }
};

// The result codes of zlib's one-call uncompress for where inflating stopped.
int oneCallResult(int status, std::uint64_t produced, std::uint64_t capacity) {
  if (status == Z_STREAM_END) return Z_OK;
  if (status == Z_NEED_DICT) return Z_DATA_ERROR;
  // No progress with room left means the input ran out: the stream is cut short.
  if (status == Z_BUF_ERROR && produced < capacity) return Z_DATA_ERROR;
  return status;
}

// Points the output at room bytes from target; zlib refuses a null pointer even when
// there is no room.
void setOutput(z_stream& stream, char* target, std::uint64_t room) {
  static char noRoom = 0;
  stream.next_out = reinterpret_cast<Bytef*>(room == 0 ? &noRoom : target);
  stream.avail_out = static_cast<uInt>(std::min<std::uint64_t>(room, UINT_MAX));
}

// The length of the whole output of the stream that inflater is in the middle of, without
// changing it; stops with Z_BUF_ERROR as soon as it passes capacity.
int countOutput(Inflater& inflater, Feed feed, std::uint64_t capacity, std::uint64_t& total) {
  Inflater counting(inflater);
  z_stream& stream = counting.stream();
  std::vector<char> scratch(countingStep);
  int status = Z_OK;
  while (status == Z_OK && stream.total_out <= capacity) {
    feed.refill(stream);
    if (stream.avail_out == 0) setOutput(stream, scratch.data(), scratch.size());
    status = inflate(&stream, Z_NO_FLUSH);
  }
  total = stream.total_out;
  if (total > capacity) return Z_BUF_ERROR;
  return oneCallResult(status, total, capacity);
}

// Inflates the zlib stream of input into at most capacity bytes, with the result codes
// of zlib's one-call uncompress: Z_BUF_ERROR when the data needs more room than
// capacity, Z_DATA_ERROR when it is damaged or ends early. The buffer grows as output
// arrives, up to copyingGrowthLimit; an allocation that cannot be had throws
// std::bad_alloc.
int inflateAll(const char* source, std::size_t sourceLength, std::uint64_t capacity,
               std::vector<char>& result) {
  Inflater inflater;
  z_stream& stream = inflater.stream();
  Feed feed{source, sourceLength};
  const std::uint64_t growthLimit = std::min(capacity, copyingGrowthLimit);
  std::vector<char> buffer;
  int status = Z_OK;
  while (status == Z_OK) {
    feed.refill(stream);
    if (stream.avail_out == 0) {
      const std::uint64_t produced = stream.total_out;
      if (produced == buffer.size() && produced < growthLimit) {
        const std::uint64_t wanted = buffer.empty()
            ? std::max(firstStep, expectedRatio * sourceLength)
            : 2 * static_cast<std::uint64_t>(buffer.size());
        buffer.resize(static_cast<std::size_t>(std::min(growthLimit, wanted)));
      } else if (produced == growthLimit && growthLimit < capacity) {
        break;
      }
      setOutput(stream, buffer.data() + produced, buffer.size() - produced);
    }
    status = inflate(&stream, Z_NO_FLUSH);
  }
  if (status != Z_OK) {
    status = oneCallResult(status, stream.total_out, capacity);
    if (status != Z_OK) return status;
    buffer.resize(static_cast<std::size_t>(stream.total_out));
    result.swap(buffer);
    return Z_OK;
  }

  // Past the growth limit: one buffer of the exact size for the whole output.
  std::uint64_t total = 0;
  status = countOutput(inflater, feed, capacity, total);
  if (status != Z_OK) return status;
  std::vector<char> whole(static_cast<std::size_t>(total));
  const std::uint64_t produced = stream.total_out;
  std::copy(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(produced), whole.begin());
  std::vector<char>().swap(buffer);
  while (status == Z_OK) {
    feed.refill(stream);
    if (stream.avail_out == 0) setOutput(stream, whole.data() + stream.total_out, total - stream.total_out);
    status = inflate(&stream, Z_NO_FLUSH);
  }
  status = oneCallResult(status, stream.total_out, capacity);
  if (status == Z_OK) result.swap(whole);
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
