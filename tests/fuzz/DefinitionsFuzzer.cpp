// Fuzz target: arbitrary bytes loaded as plain definitions (before the first NUL byte)
// and permanent definitions (after it, or the same bytes when there is none).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "cpp/com/dravix/products/vestrel/VestrelEngineImpl.h"
#include "io/file/TestStreamImpl.h"
#include "windows/com/ComInitializer.h"

namespace {

using namespace com::dravix::products::vestrel;

class NoUpdate : public VestrelUpdate {
 public:
  std::int32_t update(const std::string&, std::int32_t, const io::file::FileSaver&,
                      const compression::UncompressionStream&, windows::internet::InternetSessionFactory*,
                      const std::string&) override {
    return NOT_NECESSARY;
  }
  void cancel() override {}
  std::int32_t getProgress() const override { return 0; }
};

struct Harness {
  windows::com::ComInitializer com;
  NoUpdate update;
  io::file::FileLoaderImpl loader;
  io::file::FileSaverImpl saver;
  io::file::FileExistsCheckerImpl existsChecker;
  windows::file::DirectoryCreatorImpl directoryCreator;
  std::string publicKey;
  // Plain mode reaches neither the uncompressor nor the signature objects.
  VestrelEngineImpl engine{nullptr, &update, nullptr, &loader, &saver, &existsChecker, true, &publicKey,
                           &directoryCreator, nullptr, nullptr, nullptr};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Harness harness;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  io::file::TestStreamImpl definitions(input.substr(0, split));
  io::file::TestStreamImpl signature("");
  io::file::TestStreamImpl permanent(split == std::string::npos ? input : input.substr(split + 1));
  try {
    harness.engine.loadDefinitions(definitions, signature, permanent);
    const auto model = harness.engine.getDefinitions();
    std::size_t total = harness.engine.getProductName().size() + harness.engine.getIntroduction().size();
    for (const auto& [name, entry] : model->domainDefinitions) total += name.size() + entry.description.size();
    for (const auto& [name, entry] : model->hostDefinitions) total += name.size() + entry.description.size();
    if (total == static_cast<std::size_t>(-1)) return 1;  // keeps the reads
  } catch (const exceptions::Exception&) {
  }
  return 0;
}
