// An engine in plain mode with collaborators that do nothing, for fuzz targets and
// benchmarks that load definitions (header only: they link the library alone).
#pragma once

#include <string>

#include "cpp/com/dravix/products/vestrel/VestrelEngineImpl.h"
#include "io/file/TestStreamImpl.h"
#include "windows/com/ComInitializer.h"

namespace testing_support {

class NoUpdate : public com::dravix::products::vestrel::VestrelUpdate {
 public:
  std::int32_t update(const std::string&, std::int32_t, const io::file::FileSaver&,
                      const compression::UncompressionStream&, windows::internet::InternetSessionFactory*,
                      const std::string&) override {
    return NOT_NECESSARY;
  }
  void cancel() override {}
  std::int32_t getProgress() const override { return 0; }
};

// Create it on the thread that loads: it initialises COM there.
struct PlainEngine {
  // Throws what loadDefinitions throws.
  void load(const std::string& definitions, const std::string& permanentDefinitions) {
    io::file::TestStreamImpl definitionsStream(definitions);
    io::file::TestStreamImpl signature("");
    io::file::TestStreamImpl permanentStream(permanentDefinitions);
    engine.loadDefinitions(definitionsStream, signature, permanentStream);
  }

  windows::com::ComInitializer com;
  NoUpdate update;
  io::file::FileLoaderImpl loader;
  io::file::FileSaverImpl saver;
  io::file::FileExistsCheckerImpl existsChecker;
  windows::file::DirectoryCreatorImpl directoryCreator;
  std::string publicKey;
  // Plain mode reaches neither the uncompressor nor the signature objects.
  com::dravix::products::vestrel::VestrelEngineImpl engine{
      nullptr, &update, nullptr, &loader, &saver, &existsChecker, true, &publicKey, &directoryCreator,
      nullptr, nullptr, nullptr};
};

}  // namespace testing_support
