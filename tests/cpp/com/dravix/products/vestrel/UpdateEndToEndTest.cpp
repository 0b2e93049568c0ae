// Updates through the engine from vestrel-defs serve on loopback, with the real downloads,
// container, signature check and installer: what each outcome reports and leaves on disk.
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>

#include "compression/ZlibUncompressionStream.h"
#include "cpp/com/dravix/products/vestrel/VestrelEngineImpl.h"
#include "cpp/com/dravix/products/vestrel/VestrelUpdateImpl.h"
#include "encryption/pki/MsCheckSignature.h"
#include "io/file/FileHelper.h"
#include "io/file/TestStreamImpl.h"
#include "support/UpdateServerProcess.h"
#include "windows/com/ComInitializer.h"
#include "windows/file/DirectoryCreator.h"
#include "windows/internet/InternetSessionFactoryImpl.h"
#include "UpdateTestSupport.h"

namespace update_test {
namespace {

using namespace com::dravix::products::vestrel;
using testing_support::UpdateServerProcess;

// Waits for the end of an update run and keeps the progress values told on the way.
class RunWatcher : public EngineListener {
 public:
  // Must be called before addListener, because engineChanged reads _engine.
  void watch(VestrelEngine* engine) { _engine = engine; }

  // Runs on each engine notice. Under the lock it records progress while updating, takes any state
  // other than UPDATING and READY as the end, and copies the hook. The hook is then called after
  // the lock is released, so it never runs while _mutex is held.
  void engineChanged(Observable&) override {
    const EngineState state = _engine->getState();
    std::function<void()> hook;
    {
      std::lock_guard<std::mutex> lock(_mutex);
      if (state == ENGINE_UPDATING) progress.push_back(_engine->getProgress());
      // READY doubles as "no end seen yet", which is why _end starts as READY.
      if (state != ENGINE_UPDATING && state != ENGINE_READY) _end = state;
      hook = onProgress;
      _changed.notify_all();
    }
    if (hook && state == ENGINE_UPDATING) hook();
  }

  EngineState waitForTheEnd() {
    std::unique_lock<std::mutex> lock(_mutex);
    // The predicate covers spurious wakeups and also an end that was notified before the wait
    // began.
    _changed.wait(lock, [&] { return _end != ENGINE_READY; });
    return _end;
  }

  // Written under _mutex. Tests read it only after the run has ended.
  std::vector<std::int32_t> progress;
  // Set before startUpdate. It is called for each UPDATING notice, outside the lock.
  std::function<void()> onProgress;

 private:
  VestrelEngine* _engine = nullptr;
  std::mutex _mutex;
  std::condition_variable _changed;
  EngineState _end = ENGINE_READY;
};

class UpdateEndToEndTest : public testing::Test {
 protected:
  UpdateEndToEndTest() {
    std::filesystem::create_directory("publisher");
    // The engine is handed &publicKey, so the key must outlive it. It does, because engine is
    // declared later and destroyed first.
    publicKey = testData("test-publickey.dat");
  }

  ~UpdateEndToEndTest() override {
    // watcher is declared after engine and is destroyed before it, so it must be unregistered here
    // or the engine would keep a pointer to it.
    if (engine) engine->removeListener(&watcher);
  }

  // Starts the server with options, installs definitions with counter 5 that point at
  // its descriptor, and loads them into a new engine.
  void start(const std::vector<std::string>& serverOptions = {}) {
    server = std::make_unique<UpdateServerProcess>(dir.file("publisher"), serverOptions);
    updateUrl = server->url("update.xml");
    // The installed definitions have counter 5 and point at this server's descriptor, so a
    // descriptor with counter 6 is newer.
    installProgramFolder(signedRelease(definitions("Old", 5, updateUrl)));
    // Snapshot of the installed files, compared after runs that must leave them untouched.
    before = InstalledFiles::read();
    // Every part passed by pointer is a member declared before engine, so all of them outlive it.
    engine = std::make_unique<VestrelEngineImpl>(
        nullptr, &update, &sessions, &loader, &saver, &existsChecker, false, &publicKey, &directoryCreator,
        std::make_unique<compression::ZlibUncompressionStream>(), std::make_unique<encryption::pki::XmlSignature>(),
        std::make_unique<encryption::pki::MsCheckSignature>());
    // Loading the installed files means the engine starts from counter 5.
    io::file::TestStreamImpl definitionsStream(readFile("system/definitions.xml.ves"));
    io::file::TestStreamImpl signatureStream(readFile("system/definitions-sig.xml"));
    io::file::TestStreamImpl permanentStream(readFile("system/permanent-definitions.xml.ves"));
    engine->loadDefinitions(definitionsStream, signatureStream, permanentStream);
    // Watch comes before addListener, so the first notice already finds _engine set.
    watcher.watch(engine.get());
    engine->addListener(&watcher);
  }

  // Publishes release as publisher/name with its signature beside it.
  void publish(const std::string& name, const Release& release) {
    // name must end in the 8-character ".xml.ves". For example, "definitions.xml.ves" gives the
    // signature name "definitions-sig.xml".
    writeFile("publisher/" + name, release.container);
    writeFile("publisher/" + name.substr(0, name.size() - 8) + "-sig.xml", release.signature);
  }

  void describe(const std::string& counters, const std::vector<DescriptorItem>& items) {
    writeFile("publisher/update.xml", descriptor(counters, items));
  }

  EngineState runUpdate() {
    engine->startUpdate();
    const EngineState end = watcher.waitForTheEnd();
    engine->removeListener(&watcher);  // waits for the worker
    // Re-adding lets the next run and the destructor find the watcher.
    engine->addListener(&watcher);
    return end;
  }

  // Expects the run to fail with a message starting with start, the files untouched.
  void expectFailure(const std::string& start) {
    // An ASSERT that fails here leaves only this helper, and the calling test goes on.
    ASSERT_EQ(ENGINE_UPDATE_ERROR, runUpdate());
    const std::string message = engine->getErrorMessage();
    // Only the start is compared, because the rest varies. The full message is printed on failure.
    EXPECT_EQ(start, message.substr(0, start.size())) << message;
    EXPECT_EQ(before, InstalledFiles::read());
    // A failed run keeps the old definitions loaded.
    EXPECT_EQ(5, engine->getDefinitionVersion());
  }

  windows::com::ComInitializer com;
  testing_support::TempDirectory dir;
  std::string publicKey;
  std::unique_ptr<UpdateServerProcess> server;
  std::string updateUrl;
  InstalledFiles before;
  io::file::FileLoaderImpl loader;
  io::file::FileSaverImpl saver;
  io::file::FileExistsCheckerImpl existsChecker;
  windows::file::DirectoryCreatorImpl directoryCreator;
  windows::internet::InternetSessionFactoryImpl sessions{
      windows::internet::DownloadTimeouts{std::chrono::seconds(5), std::chrono::seconds(2)}};
  VestrelUpdateImpl update;
  std::unique_ptr<VestrelEngineImpl> engine;
  RunWatcher watcher;
};

// Many domains with names that compress poorly: a container of some size.
std::vector<std::string> manyDomains(int count) {
  // A fixed seed and a multiply-add step that wraps at 2^32 give the same names on every run. The
  // varied digits repeat little, so the container stays large.
  std::vector<std::string> domains;
  std::uint32_t value = 12345;
  for (int i = 0; i < count; ++i) {
    value = value * 1103515245u + 12345u;
    domains.push_back("host" + std::to_string(value) + ".example");
  }
  return domains;
}

TEST_F(UpdateEndToEndTest, AnEqualCounterNeedsNoUpdate) {
  start();
  // The counter equals the installed one, so the item is never fetched.
  describe(counter(5), {{"10", {server->url("definitions.xml.ves")}}});
  EXPECT_EQ(ENGINE_UPDATE_NOT_NECESSARY, runUpdate());
  EXPECT_EQ(before, InstalledFiles::read());
  const std::vector<std::string> requests = server->stopAndListRequests();
  // The server logs one line per request, and only the descriptor was requested.
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ("GET /update.xml 200 Microsoft Internet Browser", requests[0]);
}

TEST_F(UpdateEndToEndTest, ANewerSignedFileIsInstalledAndLoadedWithProgress) {
  start();
  // 3000 domains make a container over 10 KiB, enough for several progress notices.
  const Release release = signedRelease(definitions("New", 6, "http://new.example/update.xml", manyDomains(3000)));
  ASSERT_GT(release.container.size(), 10 * 1024u);
  publish("definitions.xml.ves", release);
  // The descriptor's size matches the container here.
  describe(counter(6), {{std::to_string(release.container.size()), {server->url("definitions.xml.ves")}}});
  ASSERT_EQ(ENGINE_UPDATE_FINISHED_UPDATED, runUpdate());
  EXPECT_EQ(release.container, readFile("system/definitions.xml.ves"));
  EXPECT_EQ(release.signature, readFile("system/definitions-sig.xml"));
  // The same file names as before, so no temporary file is left in system.
  EXPECT_EQ(before.names, InstalledFiles::read().names);  // nothing left beside them
  EXPECT_EQ(6, engine->getDefinitionVersion());
  EXPECT_EQ("Name New", engine->getProductName());
  EXPECT_EQ(3000u, engine->getDefinitions()->domainDefinitions.size());
  ASSERT_GT(watcher.progress.size(), 3u);
  // Progress must never go down and must end at 100.
  EXPECT_TRUE(std::is_sorted(watcher.progress.begin(), watcher.progress.end()));
  EXPECT_EQ(100, watcher.progress.back());
  EXPECT_EQ(100, engine->getProgress());
}

TEST_F(UpdateEndToEndTest, AnErrorPageInsteadOfTheDescriptorIsReported) {
  // The server answers with an error page. The message quotes that page in brackets.
  start({"--error-page", "404"});
  expectFailure("Problems with the update definition file downloaded from " + updateUrl +
                ". It is possible that the file is missing or that it contains unexpected data. Response from the "
                "web server [<!DOCTYPE html>");
  EXPECT_EQ(']', engine->getErrorMessage().back());
}

TEST_F(UpdateEndToEndTest, ADescriptorWithTwoCountersIsReported) {
  start();
  // Two counters make the counter path ambiguous, and the whole descriptor is quoted back.
  describe(counter(6) + counter(7), {});
  expectFailure("Could not get the value in the xml file for the following path: "
                "//vestrel-update/derivate-product-info/update-counter\nResponse from the web server [" +
                descriptor(counter(6) + counter(7), {}) + "]");
}

TEST_F(UpdateEndToEndTest, ContentThatIsNotANewerSignedFileIsRefusedWithoutTryingOtherMirrors) {
  const Release newer = signedRelease(definitions("New", 6, "http://new.example/update.xml"));
  const Release same = signedRelease(definitions("Same", 5, "http://new.example/update.xml"));
  Release forged = newer;
  forged.signature = signatureOf(definitions("Other", 6, "http://new.example/update.xml"));
  // The bad-signature message quotes this many bytes of the definitions.
  const std::string first512 = newer.xml.substr(0, 512);
  struct Case {
    std::string name;
    Release release;
    std::string fileName;
    std::function<std::string(const std::string& url)> message;
  };
  const std::vector<Case> cases = {
      {"bad signature", forged, "definitions.xml.ves",
       [&](const std::string&) {
         return "The signature did not match the definition file. \nThe Xml signature: [" + forged.signature +
                "]\n\nThe first 512 bytes from the definition file: [" + first512 + "]";
       }},
      {"same counter", same, "definitions.xml.ves",
       [&](const std::string&) {
         return "Problems updating. The downloaded definition has an update number smaller or equal to the "
                "current.\nUncompressed response from the web server [" + same.xml.substr(0, 512) + "..]";
       }},
      {"wrong name", newer, "definitions.xml.zip",
       [&](const std::string& url) {
         return "Incorrect naming of definition file, it should end with '.xml.ves'The definition file is named: " +
                url;
       }},
  };
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two mirrors with the same content: the first one tried ends the update.
    std::filesystem::remove_all("publisher");
    std::filesystem::create_directories("publisher/two");
    // The wrong-name case publishes no signature, because publish derives its name from an
    // .xml.ves suffix.
    if (c.fileName.ends_with(".xml.ves")) {
      publish(c.fileName, c.release);
      publish("two/" + c.fileName, c.release);
    } else {
      writeFile("publisher/" + c.fileName, c.release.container);
      writeFile("publisher/two/" + c.fileName, c.release.container);
    }
    // Two mirrors with the same content, so the first one tried decides the outcome.
    describe(counter(6), {{"10", {server->url(c.fileName), server->url("two/" + c.fileName)}}});
    ASSERT_EQ(ENGINE_UPDATE_ERROR, runUpdate());
    const std::string message = engine->getErrorMessage();
    // Either mirror may be tried first, so a message for either URL is accepted.
    EXPECT_TRUE(message == c.message(server->url(c.fileName)) || message == c.message(server->url("two/" + c.fileName)))
        << message;
    EXPECT_EQ(before, InstalledFiles::read());
    // Ends the failed run before the next case starts one.
    engine->finish();
  }
  // Per case: the descriptor, one file and (for a well-named one) its signature.
  EXPECT_EQ(3u + 3u + 2u, server->stopAndListRequests().size());
}

TEST_F(UpdateEndToEndTest, AnUnreachableMirrorBesideAGoodOneCostsOnlyThatMirror) {
  start();
  const Release release = signedRelease(definitions("New", 6, "http://new.example/update.xml"));
  publish("definitions.xml.ves", release);
  // The .invalid name never resolves, so only the second mirror can serve the file.
  describe(counter(6), {{"10", {"http://no-such-host.invalid/definitions.xml.ves", server->url("definitions.xml.ves")}}});
  ASSERT_EQ(ENGINE_UPDATE_FINISHED_UPDATED, runUpdate());
  EXPECT_EQ(6, engine->getDefinitionVersion());
  EXPECT_EQ(release.container, readFile("system/definitions.xml.ves"));
}

TEST_F(UpdateEndToEndTest, WhenEveryMirrorFailsTheLogListsEachFailure) {
  start();
  const std::string unresolvable = "http://no-such-host.invalid/definitions.xml.ves";
  {
    // A server that gave up its port: nothing listens there any more.
    UpdateServerProcess gone(dir.file("publisher"));
    const std::string closed = gone.url("definitions.xml.ves");
    gone.stopAndListRequests();
    describe(counter(6), {{"10", {unresolvable, closed}}});
  }
  expectFailure("Could not update the definition file. Error log:\nCInternetException* e:\n"
                "Error connecting or downloading data from: ");
  const std::string message = engine->getErrorMessage();
  EXPECT_NE(std::string::npos, message.find(unresolvable + "\nSystem error message: The server name or address could not be resolved"));
  EXPECT_NE(std::string::npos, message.find("System error message: A connection with the server could not be established"));
  // Each failure's entry ends the log with a newline.
  EXPECT_EQ('\n', message.back());
}

TEST_F(UpdateEndToEndTest, CancellingDuringAThrottledDownloadLeavesTheInstalledFiles) {
  // Only the definitions file is throttled, so the descriptor arrives at once.
  start({"--throttle", "20000", "--only", "definitions.xml.ves"});
  const Release release = signedRelease(definitions("New", 6, "http://new.example/update.xml", manyDomains(20000)));
  ASSERT_GT(release.container.size(), 100000u);  // five seconds at least
  publish("definitions.xml.ves", release);
  describe(counter(6), {{std::to_string(release.container.size()), {server->url("definitions.xml.ves")}}});
  // The user interface cancels once the download is under way.
  std::promise<void> downloading;
  // told keeps set_value to a single call, because a second call on the promise would throw. The
  // lambda runs on the notifying thread.
  watcher.onProgress = [&, told = false]() mutable {
    if (!told && engine->getProgress() > 0) {
      told = true;
      downloading.set_value();
    }
  };
  engine->startUpdate();
  // Waits until the download has started before cancelling.
  downloading.get_future().wait();
  engine->cancelUpdate();
  // startUpdate was already called, so the test waits on the watcher directly instead of using
  // runUpdate.
  ASSERT_EQ(ENGINE_UPDATE_CANCELLED, watcher.waitForTheEnd());
  // Removal waits for the worker before the disk is checked.
  engine->removeListener(&watcher);
  EXPECT_EQ(before, InstalledFiles::read());
  EXPECT_EQ(5, engine->getDefinitionVersion());
  EXPECT_LT(engine->getProgress(), 100);
}

TEST_F(UpdateEndToEndTest, AServerThatSendsForeverIsGivenUp) {
  // The server keeps sending the descriptor, and the run must stop once the download exceeds the
  // size limit that the message names.
  start({"--endless", "--only", "update.xml"});
  describe(counter(6), {});
  expectFailure("Error updating the database.\nCFileException* e\nError connecting or downloading data from: " +
                updateUrl + "\nSystem error message: The download is larger than the ");
}

TEST_F(UpdateEndToEndTest, AServerThatStopsSendingIsGivenUp) {
  // The server stops sending at once, so the download runs into its timeout.
  start({"--stall-after", "0", "--only", "update.xml"});
  describe(counter(6), {});
  expectFailure("Error updating the database.\nCInternetException* e:\nError connecting or downloading data from: " +
                updateUrl + "\nSystem error message: The operation timed out");
}

}  // namespace
}  // namespace update_test
