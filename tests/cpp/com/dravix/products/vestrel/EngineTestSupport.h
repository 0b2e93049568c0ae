// Fakes of the engine's collaborators, a listener that records every change, and
// definitions documents for the engine's tests.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "compression/CompressionException.h"
#include "cpp/com/dravix/products/vestrel/VestrelEngineImpl.h"
#include "io/file/TestStreamImpl.h"
#include "platform/win32.h"
#include "support/TempDirectory.h"
#include "windows/com/ComInitializer.h"
#include "windows/registry/RegistryFactoryImpl.h"

namespace engine_test {

using namespace com::dravix::products::vestrel;

// A one-way gate: wait blocks until open has been called.
class Gate {
 public:
  void open() {
    std::lock_guard<std::mutex> lock(_mutex);
    _open = true;
    _changed.notify_all();
  }
  void wait() {
    std::unique_lock<std::mutex> lock(_mutex);
    _changed.wait(lock, [&] { return _open; });
  }

 private:
  std::mutex _mutex;
  std::condition_variable _changed;
  bool _open = false;
};

// The update procedure: records what the engine hands it and what the worker looks like,
// then does what the test asks (by default: nothing newer).
class FakeUpdate : public VestrelUpdate {
 public:
  std::int32_t update(const std::string& updateUrl, std::int32_t currentUpdateCounter,
                      const io::file::FileSaver& fileSaver, const compression::UncompressionStream& uncompressor,
                      windows::internet::InternetSessionFactory* /*sessionFactory*/,
                      const std::string& publicKey) override {
    ++calls;
    url = updateUrl;
    counter = currentUpdateCounter;
    saver = &fileSaver;
    uncompressorSeen = &uncompressor;
    key = publicKey;
    comInitialized = platform::comInitialized();
    priority = GetThreadPriority(GetCurrentThread());
    return behaviour();
  }
  void cancel() override {
    ++cancels;
    cancelled.open();
  }
  std::int32_t getProgress() const override { return 42; }

  std::function<std::int32_t()> behaviour = [] { return VestrelUpdate::NOT_NECESSARY; };
  int calls = 0;
  std::string url;
  std::int32_t counter = -1;
  const io::file::FileSaver* saver = nullptr;
  const compression::UncompressionStream* uncompressorSeen = nullptr;
  std::string key;
  bool comInitialized = false;
  int priority = THREAD_PRIORITY_ERROR_RETURN;
  std::atomic<int> cancels{0};
  Gate cancelled;
};

class FakeFileLoader : public io::file::FileLoader {
 public:
  std::string loadFile(const std::string& fileName, std::size_t /*bytesToRead*/) const override {
    auto found = files.find(fileName);
    if (found == files.end()) throw io::file::CouldNotLoadFileException("No such file: " + fileName);
    return found->second;
  }
  std::map<std::string, std::string> files;
};

class FakeFileSaver : public io::file::FileSaver {
 public:
  void saveFile(const std::string&, const std::string&, std::ios_base::openmode) const override {}
};

class FakeFileExistsChecker : public io::file::FileExistsChecker {
 public:
  bool fileExists(const std::string&) const override { return false; }
};

// A container is "Z:" followed by the data it holds.
class FakeUncompressor : public compression::UncompressionStream {
 public:
  void uncompress(std::vector<char>& output, const std::vector<char>& input,
                  std::uint32_t maximumOutputSize) const override {
    maximum = maximumOutputSize;
    if (input.size() < 2 || input[0] != 'Z' || input[1] != ':') {
      throw compression::CompressionException("The data is damaged.");
    }
    output.assign(input.begin() + 2, input.end());
  }
  mutable std::uint32_t maximum = 0;
};

// A signature text is "SIG:" followed by the signature bytes.
class FakeSignatureText : public encryption::pki::SignatureText {
 public:
  std::string create(const std::vector<char>&, const std::vector<char>&, const std::string&) const override {
    return "";
  }
  bool parse(const std::string& text, std::vector<char>& digest, std::vector<char>& signature) const override {
    if (text.rfind("SIG:", 0) != 0) return false;
    digest.assign({'D'});
    signature.assign(text.begin() + 4, text.end());
    return true;
  }
};

// Accepts the signature "valid" and records what it was given.
class FakeSignatureCheck : public encryption::pki::SignatureCheck {
 public:
  bool check(io::IStream& publicKey, const std::vector<char>& data, io::IStream& signature) const override {
    key = publicKey.read(0);
    signedData.assign(data.begin(), data.end());
    signatureBytes = signature.read(0);
    return signatureBytes == "valid";
  }
  mutable std::string key;
  mutable std::string signedData;
  mutable std::string signatureBytes;
};

// Records the engine's state and change counter at every notification, and wakes tests
// that wait for a state.
class RecordingListener : public EngineListener {
 public:
  struct Change {
    EngineState state;
    std::uint32_t counter;
  };

  void watch(VestrelEngine* engine) { _engine = engine; }

  void engineChanged(Observable& source) override {
    EXPECT_EQ(static_cast<Observable*>(_engine), &source);
    const Change change{_engine->getState(), _engine->getChangeCounter()};
    std::function<void(EngineState)> hook;
    {
      std::lock_guard<std::mutex> lock(_mutex);
      _changes.push_back(change);
      hook = _onChange;
      _changed.notify_all();
    }
    if (hook) hook(change.state);
  }

  // Runs hook inside every later notification (nullptr: none).
  void setOnChange(std::function<void(EngineState)> hook) {
    std::lock_guard<std::mutex> lock(_mutex);
    _onChange = std::move(hook);
  }

  // Waits until a notification has reported state.
  void waitFor(EngineState state) {
    std::unique_lock<std::mutex> lock(_mutex);
    _changed.wait(lock, [&] {
      for (const Change& change : _changes) {
        if (change.state == state) return true;
      }
      return false;
    });
  }

  std::vector<EngineState> states() {
    std::lock_guard<std::mutex> lock(_mutex);
    std::vector<EngineState> result;
    for (const Change& change : _changes) result.push_back(change.state);
    return result;
  }

  std::vector<Change> changes() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _changes;
  }

  void clear() {
    std::lock_guard<std::mutex> lock(_mutex);
    _changes.clear();
  }

 private:
  std::function<void(EngineState)> _onChange;
  VestrelEngine* _engine = nullptr;
  std::mutex _mutex;
  std::condition_variable _changed;
  std::vector<Change> _changes;
};

// Every product-information element, values derived from tag so that two sets differ in each.
inline std::string productInfo(const std::string& tag, int counter) {
  return "<name>Name " + tag + "</name><author>Author " + tag + "</author><version>Version " + tag +
         "</version><publisher>Publisher " + tag + "</publisher><product-url>http://" + tag +
         ".example/</product-url><contact-url>http://" + tag + ".example/contact</contact-url>"
         "<update-counter>" + std::to_string(counter) + "</update-counter>"
         "<vestrel-update-url>http://" + tag + ".example/update.xml</vestrel-update-url>"
         "<manual-update-url>http://" + tag + ".example/manual</manual-update-url>"
         "<troubleshoot-url>http://" + tag + ".example/help</troubleshoot-url>"
         "<messages><introduction>Introduction " + tag + "</introduction>"
         "<scan-finished>Finished " + tag + "</scan-finished></messages>";
}

inline std::string definitionsXml(const std::string& info, const std::string& modifications = "") {
  return "<?xml version=\"1.0\"?>\n<vestrel-definition><derivate-product-info>" + info +
         "</derivate-product-info><modifications>" + modifications + "</modifications></vestrel-definition>";
}

// An engine over the fakes, with COM on the test's thread and assertion reports kept in
// a temporary directory. Members are declared so that the engine goes first.
class EngineFixture : public testing::Test {
 protected:
  explicit EngineFixture(bool plainMode = true) {
    auto fakeUncompressor = std::make_unique<FakeUncompressor>();
    auto fakeCheck = std::make_unique<FakeSignatureCheck>();
    uncompressor = fakeUncompressor.get();
    signatureCheck = fakeCheck.get();
    build(plainMode, std::move(fakeUncompressor), std::make_unique<FakeSignatureText>(), std::move(fakeCheck));
  }

  // With other container and signature objects than the fakes.
  EngineFixture(bool plainMode, std::unique_ptr<compression::UncompressionStream> uncompressing,
                std::unique_ptr<encryption::pki::SignatureText> signatureText,
                std::unique_ptr<encryption::pki::SignatureCheck> checking) {
    build(plainMode, std::move(uncompressing), std::move(signatureText), std::move(checking));
  }

  void build(bool plainMode, std::unique_ptr<compression::UncompressionStream> uncompressing,
             std::unique_ptr<encryption::pki::SignatureText> signatureText,
             std::unique_ptr<encryption::pki::SignatureCheck> checking) {
    // A fix run's log folder goes into the test's directory, not the user's documents.
    ::setenv("XDG_DOCUMENTS_DIR", dir.path().c_str(), 1);
    engine = std::make_unique<VestrelEngineImpl>(&registryFactory, &update, nullptr, &loader, &saver, &existsChecker,
                                                 plainMode, &publicKey, &directoryCreator,
                                                 std::move(uncompressing), std::move(signatureText),
                                                 std::move(checking));
    listener.watch(engine.get());
    engine->addListener(&listener);
  }

  void loadPlain(const std::string& definitions, const std::string& permanent) {
    io::file::TestStreamImpl definitionsStream(definitions);
    io::file::TestStreamImpl signatureStream("");
    io::file::TestStreamImpl permanentStream(permanent);
    engine->loadDefinitions(definitionsStream, signatureStream, permanentStream);
  }

  // Returns once the run in progress, if any, has ended: removal waits for it.
  void waitForTheRun() {
    RecordingListener never;
    engine->removeListener(&never);
  }

  // The assertion reports printed while action runs.
  template <typename Action>
  std::string reports(Action action) {
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
  }

  windows::com::ComInitializer com;
  testing_support::TempDirectory dir;
  FakeUpdate update;
  FakeFileLoader loader;
  FakeFileSaver saver;
  FakeFileExistsChecker existsChecker;
  windows::file::DirectoryCreatorImpl directoryCreator;
  // Stateless; these tests define no domains, ranges or hosts, so no store is opened.
  windows::registry::RegistryFactoryImpl registryFactory;
  std::string publicKey = "PUBLIC-KEY";
  // The fakes, when the fixture made them.
  FakeUncompressor* uncompressor = nullptr;
  FakeSignatureCheck* signatureCheck = nullptr;
  RecordingListener listener;
  std::unique_ptr<VestrelEngineImpl> engine;
};

}  // namespace engine_test
