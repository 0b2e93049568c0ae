// The update procedure over downloads that a test scripts: its failures and their mapping,
// the error log, the order of mirrors, progress and cancellation.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "compression/ZlibUncompressionStream.h"
#include "cpp/com/dravix/products/vestrel/VestrelEngineExceptions.h"
#include "cpp/com/dravix/products/vestrel/VestrelUpdateImpl.h"
#include "exceptions/GeneralExceptions.h"
#include "io/file/FileOperations.h"
#include "windows/com/ComInitializer.h"
#include "windows/internet/InternetSessionExceptions.h"
#include "windows/internet/InternetSessionFactory.h"
#include "windows/registry/RegistryExceptions.h"
#include "EngineTestSupport.h"
#include "UpdateTestSupport.h"

namespace update_test {
namespace {

using com::dravix::products::vestrel::EngineListener;
using com::dravix::products::vestrel::Observable;
using com::dravix::products::vestrel::VestrelUpdate;
using com::dravix::products::vestrel::VestrelUpdateException;
using com::dravix::products::vestrel::VestrelUpdateImpl;
using windows::internet::InternetSession;

const std::string UPDATE_URL = "http://update.example/update.xml";
const std::string MIRROR_A = "http://a.example/definitions.xml.ves";
const std::string MIRROR_B = "http://b.example/definitions.xml.ves";

std::string signatureUrl(const std::string& url) { return url.substr(0, url.size() - 8) + "-sig.xml"; }

// Declared ahead because FakeSession keeps a reference to its factory, while the factory's
// createSession builds FakeSession objects.
class FakeSessionFactory;

// Answers from its factory's table: the body in reads of 1024 bytes, each told to the
// listeners, or, for an address without a body, a failure naming it.
class FakeSession : public InternetSession {
 public:
  // Each session counts itself in the factory's liveSessions, and the destructor takes it off
  // again. Tests expect zero after a run to show that every session the update created was
  // released.
  explicit FakeSession(FakeSessionFactory& factory);
  ~FakeSession() override;
  std::vector<char> download(const std::string& url, std::uint32_t maximumSize) override;
  // A running total over every download made by this session, never reset between calls.
  std::uint32_t getBytesRead() const override { return _bytesRead; }
  // Only sets the flag. download checks it before the first read and again after each read, so a
  // cancel made during a download ends it at the next read.
  void cancel() override { _cancelled = true; }

 private:
  FakeSessionFactory& _factory;
  std::uint32_t _bytesRead = 0;
  // Atomic so that cancel can set it while a download is in progress.
  std::atomic<bool> _cancelled{false};
};

class FakeSessionFactory : public windows::internet::InternetSessionFactory {
 public:
  std::unique_ptr<InternetSession> createSession() override { return std::make_unique<FakeSession>(*this); }

  // Stores the container under the given address and the signature under the address signatureUrl
  // derives from it, as the update fetches them.
  void publish(const std::string& url, const Release& release) {
    bodies[url] = release.container;
    bodies[signatureUrl(url)] = release.signature;
  }

  // Address to body. Any address without an entry makes download throw, which is how tests fail a
  // mirror or the descriptor.
  std::map<std::string, std::string> bodies;
  // Every address asked for, in order. It includes requests that then fail or are cancelled,
  // because download records the address before any check.
  std::vector<std::string> requests;
  // The maximumSize of each request, in the same order as requests. It is only recorded, never
  // enforced here.
  std::vector<std::uint32_t> bounds;
  int liveSessions = 0;
  // Called after every read of a definition file.
  std::function<void()> onRead;
};

FakeSession::FakeSession(FakeSessionFactory& factory) : _factory(factory) { ++_factory.liveSessions; }
FakeSession::~FakeSession() { --_factory.liveSessions; }

std::vector<char> FakeSession::download(const std::string& url, std::uint32_t maximumSize) {
  // Recorded first, so failed and cancelled requests still show in requests and bounds.
  _factory.requests.push_back(url);
  _factory.bounds.push_back(maximumSize);
  auto cancelled = [&] { return windows::internet::CancelledException("Internet connection to " + url + " cancelled."); };
  if (_cancelled) throw cancelled();
  const auto found = _factory.bodies.find(url);
  // Its message, "failed: " plus the address, is the text the error-log tests expect for each
  // failed mirror.
  if (found == _factory.bodies.end()) throw windows::internet::InternetSessionException("failed: " + url);
  std::vector<char> result;
  // The test is <= rather than <, so an empty body still gets one zero-length read and one
  // notification. A 2500-byte body is read at offsets 0, 1024 and 2048 with lengths 1024, 1024 and
  // 452. A body of exactly 2048 bytes gets a third, empty read.
  for (std::size_t offset = 0; offset <= found->second.size(); offset += 1024) {
    // offset never exceeds the size, so the subtraction cannot wrap.
    const std::size_t length = std::min<std::size_t>(1024, found->second.size() - offset);
    result.insert(result.end(), found->second.begin() + offset, found->second.begin() + offset + length);
    _bytesRead += length;
    // Listeners are told after every read. This lets the update's progress follow the download one
    // 1024-byte read at a time.
    notifyListeners();
    // onRead fires only for definition files ending in ".ves", never for the descriptor or a
    // signature.
    if (_factory.onRead && url.ends_with(".ves")) _factory.onRead();
    if (_cancelled) throw cancelled();
  }
  return result;
}

class ProgressRecorder : public EngineListener {
 public:
  // Registers itself on construction and removes itself on destruction, so the recorder must not
  // outlive the update it watches.
  explicit ProgressRecorder(VestrelUpdate& update) : _update(update) { _update.addListener(this); }
  ~ProgressRecorder() override { _update.removeListener(this); }
  // Records the update's progress at every change notification, including repeats of the same
  // value.
  void engineChanged(Observable&) override { values.push_back(_update.getProgress()); }
  std::vector<std::int32_t> values;

 private:
  VestrelUpdate& _update;
};

class VestrelUpdateTest : public testing::Test {
 protected:
  VestrelUpdateTest() {
    // Installs definitions with counter 5 that point at UPDATE_URL. It then keeps a snapshot of
    // the installed files so tests can show a failed or cancelled run left them untouched.
    installProgramFolder(signedRelease(definitions("Old", 5, UPDATE_URL)));
    before = InstalledFiles::read();
  }

  std::int32_t run() {
    // Passes 5, the counter the constructor installed, along with the test public key. The fake
    // factory supplies every download.
    return update.update(UPDATE_URL, 5, saver, uncompressor, &factory, testData("test-publickey.dat"));
  }

  // The message of the exception the update throws; "" when it ends normally.
  std::string failure() {
    try {
      run();
    } catch (const VestrelUpdateException& e) {
      return e.getMessage();
    }
    return "";
  }

  void describe(const std::string& counters, const std::vector<DescriptorItem>& items) {
    // Replaces only the descriptor body; the mirror bodies stay as they were.
    factory.bodies[UPDATE_URL] = descriptor(counters, items);
  }

  // Declared first, so COM is set up before the other members are built and torn down after them.
  windows::com::ComInitializer com;
  testing_support::TempDirectory dir;
  InstalledFiles before;
  io::file::FileSaverImpl saver;
  compression::ZlibUncompressionStream uncompressor;
  FakeSessionFactory factory;
  // Declared after factory, so the update is destroyed before the sessions' factory it may still
  // refer to.
  VestrelUpdateImpl update;
};

TEST_F(VestrelUpdateTest, FailuresAreMappedToUpdateMessagesAndLeaveTheInstalledPair) {
  const Release good = signedRelease(definitions("New", 6, UPDATE_URL));
  const std::string noCounter = definitions("New", 6, UPDATE_URL);
  // Cuts the whole update-counter element out of the XML, where 17 is the length of
  // "</update-counter>". It is then signed, so the signature is valid and only the counter is
  // missing.
  const Release withoutCounter =
      signedRelease(noCounter.substr(0, noCounter.find("<update-counter>")) +
                    noCounter.substr(noCounter.find("</update-counter>") + 17));
  const Release notXml = signedRelease("<vestrel-definition><unclosed>");
  struct Case {
    std::string name;
    std::function<void()> arrange;
    std::string expectedStart;
  };
  // Each case rearranges the bodies after the default descriptor is set. It names the start of the
  // message expected, or "!NumberFormatException" when that exception comes through unwrapped.
  const std::vector<Case> cases = {
      {"descriptor not downloaded", [&] { factory.bodies.erase(UPDATE_URL); },
       "Error updating the database.\nfailed: " + UPDATE_URL},
      {"descriptor not XML", [&] { factory.bodies[UPDATE_URL] = "<vestrel-update><"; },
       "Error updating database. Problems parsing the xml data in the update file.\n"},
      {"size not a number", [&] { describe(counter(6), {{"big", {MIRROR_A}}}); }, "!NumberFormatException"},
      {"container damaged",
       [&] {
         factory.publish(MIRROR_A, good);
         // The signature stays genuine, but the container is no longer data the uncompressor can
         // read.
         factory.bodies[MIRROR_A] = "damaged";
       },
       "Error updating database. Problems uncompressing the downloaded definition file.\n"},
      {"signature text unreadable",
       [&] {
         factory.publish(MIRROR_A, good);
         factory.bodies[signatureUrl(MIRROR_A)] = "<Signature/>";
       },
       "Error parsing the detached XmlSignature. The following shows the complete XmlSignature downloaded from "
       "the server: [<Signature/>]"},
      {"signed file not XML", [&] { factory.publish(MIRROR_A, notXml); },
       "Error updating database. Problems parsing the xml data in the update file.\n"},
      {"signed file without counter", [&] { factory.publish(MIRROR_A, withoutCounter); },
       "Could not get the value in the new xml definition file for the following path: "
       "//vestrel-definition/derivate-product-info/update-counter\nUncompressed response from the web server [" +
           withoutCounter.xml.substr(0, 512) + "..]"},
      {"no room to save",
       [&] {
         factory.publish(MIRROR_A, good);
         // A directory at the temporary ".new" path makes saving there fail. It is removed again
         // after every case.
         std::filesystem::create_directory("system/definitions.xml.ves.new");
       },
       "Error updating database. Could not save the new database on the hard drive.\n"},
      {"item without mirrors", [&] { describe(counter(6), {{"10", {}}}); },
       "Could not update the definition file. Error log:\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared so one case's bodies cannot leak into the next.
    factory.bodies.clear();
    // Default descriptor: counter 6 and one item of size "10" on MIRROR_A. Cases that need
    // something else overwrite it.
    describe(counter(6), {{"10", {MIRROR_A}}});
    c.arrange();
    std::string message;
    try {
      run();
    } catch (const VestrelUpdateException& e) {
      message = e.getMessage();
    } catch (const exceptions::NumberFormatException&) {
      message = "!NumberFormatException";  // passed on as it is, for the engine to report
    }
    // Only a prefix is compared, because several messages end with server text. A message shorter
    // than the prefix is compared whole and fails.
    EXPECT_EQ(c.expectedStart, message.substr(0, c.expectedStart.size()));
    std::filesystem::remove("system/definitions.xml.ves.new");
    EXPECT_EQ(before, InstalledFiles::read());
    EXPECT_EQ(0, factory.liveSessions);
  }
}

TEST_F(VestrelUpdateTest, EveryFailedMirrorIsLoggedInTheOrderTried) {
  describe(counter(6), {{"10", {MIRROR_A, MIRROR_B}}});
  const std::string message = failure();
  // The descriptor plus one attempt at each of the two mirrors.
  ASSERT_EQ(2u + 1u, factory.requests.size());
  // The expected log is built from requests, so the test holds whichever mirror was tried first.
  EXPECT_EQ("Could not update the definition file. Error log:\nfailed: " + factory.requests[1] + "\nfailed: " +
                factory.requests[2] + "\n",
            message);
}

TEST_F(VestrelUpdateTest, AGoodMirrorBesideAFailingOneSucceedsInEitherOrder) {
  const Release good = signedRelease(definitions("New", 6, UPDATE_URL));
  describe(counter(6), {{"10", {MIRROR_A, MIRROR_B}}});
  factory.publish(MIRROR_B, good);
  std::set<std::string> firstTried;
  // Runs until both mirrors have been seen first, at most 40 times. If each order were equally
  // likely, 40 runs would all pick one order with a chance of about 2 to the power -39.
  for (int attempt = 0; attempt < 40 && firstTried.size() < 2; ++attempt) {
    factory.requests.clear();
    ASSERT_EQ(VestrelUpdate::UPDATED, run());
    // requests[0] is the descriptor, so index 1 is the first mirror tried. Every run must still
    // succeed through MIRROR_B, whichever mirror failed first.
    firstTried.insert(factory.requests.at(1));
    EXPECT_EQ(good.container, readFile("system/definitions.xml.ves"));
    EXPECT_EQ(good.signature, readFile("system/definitions-sig.xml"));
  }
  EXPECT_EQ(2u, firstTried.size()) << "the mirrors were always tried in one order";
}

TEST_F(VestrelUpdateTest, ContentErrorsEndTheUpdateWithoutTryingOtherMirrors) {
  const Release good = signedRelease(definitions("New", 6, UPDATE_URL));
  // Counter 5 equals the installed one, and the forged release pairs a genuine container with
  // another file's signature.
  const Release sameCounter = signedRelease(definitions("Same", 5, UPDATE_URL));
  Release forged = good;
  forged.signature = signatureOf(definitions("Other", 6, UPDATE_URL));
  for (const Release& bad : {sameCounter, forged}) {
    factory.bodies.clear();
    factory.requests.clear();
    describe(counter(6), {{"10", {MIRROR_A, MIRROR_B}}});
    factory.publish(MIRROR_A, bad);
    factory.publish(MIRROR_B, bad);
    EXPECT_NE("", failure());
    // Both mirrors hold the bad release, yet the second mirror is never asked for.
    EXPECT_EQ(3u, factory.requests.size());  // the descriptor, one file and its signature
    EXPECT_EQ(before, InstalledFiles::read());
  }
}

TEST_F(VestrelUpdateTest, OnlyDefinitionItemsAreHandled) {
  // An item of type "other-type" downloads nothing beyond the descriptor, and the run still
  // reports UPDATED.
  describe(counter(6), {{"10", {MIRROR_A}, "other-type"}});
  testing::internal::CaptureStdout();
  EXPECT_EQ(VestrelUpdate::UPDATED, run());
  EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("false"));
  EXPECT_EQ(std::vector<std::string>{UPDATE_URL}, factory.requests);

  // An empty item list is also UPDATED and leaves the installed files as they were.
  describe(counter(6), {});
  EXPECT_EQ(VestrelUpdate::UPDATED, run());
  EXPECT_EQ(before, InstalledFiles::read());
}

TEST_F(VestrelUpdateTest, DownloadsAreBoundedBySize) {
  const Release good = signedRelease(definitions("New", 6, UPDATE_URL));
  describe(counter(6), {{"10", {MIRROR_A}}});
  factory.publish(MIRROR_A, good);
  ASSERT_EQ(VestrelUpdate::UPDATED, run());
  // Descriptor, file, signature: each far below 4 GB.
  ASSERT_EQ(3u, factory.bounds.size());
  // Index 0 is the descriptor, 1 the definition file and 2 its signature, as the update requests
  // them.
  EXPECT_LE(factory.bounds[0], 1024u * 1024u);
  EXPECT_LE(factory.bounds[1], 256u * 1024u * 1024u);
  EXPECT_LE(factory.bounds[2], 1024u * 1024u);
}

TEST_F(VestrelUpdateTest, ProgressFollowsTheDefinitionDownloadAgainstTheAnnouncedSize) {
  std::vector<std::string> domains;
  // 2000 distinct generated names make the container larger than one 1024-byte read, as the next
  // assertion requires.
  for (int i = 0; i < 2000; ++i) domains.push_back("d" + std::to_string(i * 7919 % 100003) + ".example");
  const Release good = signedRelease(definitions("New", 6, UPDATE_URL, domains));
  const std::size_t size = good.container.size();
  ASSERT_GT(size, 1024u);
  factory.publish(MIRROR_A, good);
  // The values told for an announced size, in order, starting after previous.
  auto expectedFor = [&](std::size_t announced, std::int32_t previous) {
    std::vector<std::int32_t> values;
    for (std::size_t read = 1024; read < size + 1024; read += 1024) {
      const auto value = static_cast<std::int32_t>(std::min<std::size_t>(100, std::min(read, size) * 100 / announced));
      if (value != (values.empty() ? previous : values.back())) values.push_back(value);
    }
    return values;
  };
  // The sizes announced are the exact size, zero, a negative number, and a third of the size,
  // where a third makes the percentage reach the cap of 100 early.
  for (const std::string& announced : {std::to_string(size), std::string("0"), std::string("-5"),
                                      std::to_string(size / 3)}) {
    SCOPED_TRACE(announced);
    describe(counter(6), {{announced, {MIRROR_A}}});
    // Progress carries over from the previous announced size. A run with no usable size must leave
    // it there.
    const std::int32_t previous = update.getProgress();
    ProgressRecorder recorder(update);
    ASSERT_EQ(VestrelUpdate::UPDATED, run());
    const int number = std::stoi(announced);
    // Without a size nothing is told and the value stays.
    const std::vector<std::int32_t> expected =
        number > 0 ? expectedFor(static_cast<std::size_t>(number), previous) : std::vector<std::int32_t>{};
    EXPECT_EQ(expected, recorder.values);
    EXPECT_EQ(number > 0 ? 100 : previous, update.getProgress());
  }
}

// The percentage of a file beyond 42 MB must not overflow.
TEST_F(VestrelUpdateTest, ProgressOfALargeFileStaysWithinOneHundred) {
  // 45,000,000 × 100 is above 2 to the power 32, so the percentage cannot be computed in 32 bits.
  // The body is not a valid container and no signature is published, so the run fails after the
  // download.
  factory.bodies[MIRROR_A] = std::string(45000000, 'x');
  describe(counter(6), {{"45000000", {MIRROR_A}}});
  ProgressRecorder recorder(update);
  EXPECT_NE("", failure());
  ASSERT_FALSE(recorder.values.empty());
  EXPECT_TRUE(std::is_sorted(recorder.values.begin(), recorder.values.end()));
  EXPECT_EQ(100, recorder.values.back());
}

TEST_F(VestrelUpdateTest, CancelDuringTheDefinitionDownloadEndsTheWholeUpdate) {
  // The run's result and request count show whether the other mirror was tried after the cancel.
  const Release good = signedRelease(definitions("New", 6, UPDATE_URL) + std::string(5000, ' '));
  describe(counter(6), {{"10", {MIRROR_A, MIRROR_B}}});
  factory.publish(MIRROR_A, good);
  factory.publish(MIRROR_B, good);
  // The first read of MIRROR_A's definition file cancels the update from inside the download.
  factory.onRead = [&] { update.cancel(); };
  EXPECT_EQ(VestrelUpdate::CANCELLED, run());
  // Only the descriptor and the first mirror are requested: no signature, and no second mirror.
  EXPECT_EQ(2u, factory.requests.size());
  EXPECT_EQ(before, InstalledFiles::read());
  EXPECT_EQ(0, factory.liveSessions);
}

// The engine's update run: the procedure's own failures keep their message; other library
// exceptions, registry ones too, are named "Exception".
class EngineUpdateRunTest : public engine_test::EngineFixture {};

TEST_F(EngineUpdateRunTest, FailuresOfTheProcedureBecomeTheErrorMessage) {
  struct Case {
    std::function<std::int32_t()> behaviour;
    std::string message;
  };
  const std::vector<Case> cases = {
      {[]() -> std::int32_t { throw VestrelUpdateException("update failed"); }, "update failed"},
      {[]() -> std::int32_t { throw windows::registry::RegistryException("registry failed"); },
       "Exception: registry failed"},
      {[]() -> std::int32_t { throw exceptions::NumberFormatException("bad size"); }, "Exception: bad size"},
      {[]() -> std::int32_t { throw 42; }, "An unexpected exception (...) occured in VestrelEngineImpl::_update()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // The fake update takes this behaviour in place of a real download.
    update.behaviour = c.behaviour;
    listener.clear();
    engine->startUpdate();
    listener.waitFor(com::dravix::products::vestrel::ENGINE_UPDATE_ERROR);
    waitForTheRun();
    EXPECT_EQ(c.message, engine->getErrorMessage());
    // Ends this run so the engine can start the next case's update.
    engine->finish();
  }
}

}  // namespace
}  // namespace update_test
