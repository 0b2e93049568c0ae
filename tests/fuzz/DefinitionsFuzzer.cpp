// Fuzz target: arbitrary bytes loaded as plain definitions (before the first NUL byte)
// and permanent definitions (after it, or the same bytes when there is none).
#include <cstddef>
#include <cstdint>
#include <string>

#include "../support/PlainEngine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static testing_support::PlainEngine harness;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  try {
    harness.load(input.substr(0, split), split == std::string::npos ? input : input.substr(split + 1));
    const auto model = harness.engine.getDefinitions();
    std::size_t total = harness.engine.getProductName().size() + harness.engine.getIntroduction().size();
    for (const auto& entry : model->domainDefinitions) total += entry.first.size() + entry.second.description.size();
    for (const auto& entry : model->hostDefinitions) total += entry.first.size() + entry.second.description.size();
    if (total == static_cast<std::size_t>(-1)) return 1;  // keeps the reads
  } catch (const exceptions::Exception&) {
  }
  return 0;
}
