// Fuzzes the container reader: any bytes must fail cleanly, agree with zlib's one-call
// uncompress where both apply, and every input must survive a round trip through the writer.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "compression/CompressionException.h"
#include "compression/ZlibCompressionStream.h"
#include "compression/ZlibUncompressionStream.h"

namespace {

// Keeps the reader's memory small whatever the header says.
constexpr std::uint32_t limit = 1u << 24;
// Headers up to this are also given to zlib's uncompress, which allocates them whole.
constexpr std::uint32_t referenceLimit = 1u << 20;

int codeIn(const std::string& message) {
  const std::string label = "Error code: ";
  const std::size_t at = message.find(label);
  return at == std::string::npos ? 1 : std::atoi(message.c_str() + at + label.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<char> input(data, data + size);

  std::vector<char> output;
  int code = Z_OK;
  try {
    compression::ZlibUncompressionStream().uncompress(output, input, limit);
  } catch (const compression::CompressionException& e) {
    code = codeIn(e.getMessage());
    if (!output.empty()) std::abort();  // a failure leaves the output alone
  }

  // A zero header is left out: zlib then reports data that needs room as damaged.
  const std::uint32_t header = size >= 4 ? static_cast<std::uint32_t>(data[0] | data[1] << 8 |
                                                                      data[2] << 16 | data[3] << 24)
                                         : 0;
  if (header > 0 && header <= referenceLimit) {
    std::vector<Bytef> reference(header);
    uLongf length = header;
    const int result = ::uncompress(reference.data(), &length, data + 4, size - 4);
    if (result != code) std::abort();
    if (result == Z_OK && (length != output.size() ||
                           !std::equal(output.begin(), output.end(), reference.begin(),
                                       [](char a, Bytef b) { return static_cast<Bytef>(a) == b; }))) {
      std::abort();
    }
  }

  std::vector<char> container;
  compression::ZlibCompressionStream().compress(container, input, 4294967295u);
  std::vector<char> back;
  compression::ZlibUncompressionStream().uncompress(back, container, 4294967295u);
  if (back != input) std::abort();
  return 0;
}
