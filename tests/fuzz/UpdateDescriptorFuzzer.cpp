// Fuzz target: arbitrary bytes as the update descriptor a server answers with; every
// mirror it names fails to download, so the whole descriptor path runs and nothing is
// installed.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "compression/ZlibUncompressionStream.h"
#include "cpp/com/dravix/products/vestrel/VestrelUpdateImpl.h"
#include "io/file/FileOperations.h"
#include "windows/com/ComInitializer.h"
#include "windows/internet/InternetSessionExceptions.h"
#include "windows/internet/InternetSessionFactory.h"

namespace {

const std::string UPDATE_URL = "http://update.example/update.xml";

class DescriptorSession : public windows::internet::InternetSession {
 public:
  explicit DescriptorSession(const std::string& descriptor) : _descriptor(descriptor) {}
  std::vector<char> download(const std::string& url, std::uint32_t) override {
    if (url != UPDATE_URL) throw windows::internet::InternetSessionException("unreachable: " + url);
    _bytesRead = static_cast<std::uint32_t>(_descriptor.size());
    notifyListeners();
    return std::vector<char>(_descriptor.begin(), _descriptor.end());
  }
  std::uint32_t getBytesRead() const override { return _bytesRead; }
  void cancel() override {}

 private:
  const std::string& _descriptor;
  std::uint32_t _bytesRead = 0;
};

class DescriptorFactory : public windows::internet::InternetSessionFactory {
 public:
  std::unique_ptr<windows::internet::InternetSession> createSession() override {
    return std::make_unique<DescriptorSession>(descriptor);
  }
  std::string descriptor;
};

// Refuses every save: nothing the fuzzer finds may reach the disk.
class NoSaver : public io::file::FileSaver {
 public:
  void saveFile(const std::string&, const std::string&, std::ios_base::openmode) const override {
    throw io::file::CouldNotSaveFileException("not saved");
  }
};

}  // namespace

// Items of other types are reported as assertions, into the current folder: a folder of
// the fuzzer's own.
bool enterScratchFolder() {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "fuzz-update-descriptor";
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);
  return true;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool scratch = enterScratchFolder();
  static const windows::com::ComInitializer com;
  static com::dravix::products::vestrel::VestrelUpdateImpl update;
  static DescriptorFactory factory;
  static const NoSaver saver;
  static const compression::ZlibUncompressionStream uncompressor;
  factory.descriptor.assign(reinterpret_cast<const char*>(data), size);
  try {
    update.update(UPDATE_URL, scratch ? 0 : 1, saver, uncompressor, &factory, "");
  } catch (const exceptions::Exception&) {
  }
  return 0;
}
