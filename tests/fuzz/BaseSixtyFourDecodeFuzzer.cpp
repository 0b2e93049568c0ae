// Fuzzes Base64 decoding: any text decodes or fails cleanly, what decodes re-encodes to
// text that decodes to the same bytes, and any bytes survive encode and decode.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "util/Base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<std::vector<char>> decoded = util::Base64::decode(text);
  if (decoded && util::Base64::decode(util::Base64::encode(*decoded)) != decoded) std::abort();

  const std::vector<char> bytes(text.begin(), text.end());
  if (util::Base64::decode(util::Base64::encode(bytes)) != bytes) std::abort();
  return 0;
}
