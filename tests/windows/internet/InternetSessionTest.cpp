// Downloads against a real server on loopback: whole bodies in reads of 1024 bytes at most,
// error pages as content, the failures' messages, the bounds, and cancellation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <thread>

#include "support/TempDirectory.h"
#include "support/UpdateServerProcess.h"
#include "windows/internet/InternetSessionExceptions.h"
#include "windows/internet/InternetSessionFactoryImpl.h"

namespace {

using namespace windows::internet;
using testing_support::TempDirectory;
using testing_support::UpdateServerProcess;
using testing_support::writeFile;

// The largest std::uint32_t, passed as the download bound wherever a case sets no limit of its
// own.
constexpr std::uint32_t NO_BOUND = 0xFFFFFFFF;

// Bytes of every value, so that a misplaced chunk shows.
std::string bodyOf(std::size_t size) {
  std::string body(size, '\0');
  // Seven is odd, so i * 7 covers all 256 byte values in every 256 bytes, and the i / 251 term
  // shifts that run by one every 251 bytes, so bytes 256 or 1024 apart always differ; for example
  // byte 1 is 7 and byte 251 is (1757 + 1) & 0xFF = 222.
  for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return body;
}

// The byte count at every notification; on the first one, runs onFirst.
class ReadRecorder : public com::dravix::products::vestrel::EngineListener {
 public:
  // Registers in the constructor, so every read of the coming download is counted; it keeps a
  // reference, so the session must outlive the recorder.
  explicit ReadRecorder(InternetSession& session) : _session(session) { _session.addListener(this); }
  void engineChanged(com::dravix::products::vestrel::Observable& source) override {
    // The pointers are compared as Observable pointers because the notification names its source
    // through that base.
    EXPECT_EQ(&source, static_cast<com::dravix::products::vestrel::Observable*>(&_session));
    // Each entry is the running total, so the difference between neighbouring entries is the size
    // of one read.
    counts.push_back(_session.getBytesRead());
    // onFirst runs only on the first notification, inside the call that notifies, so on the thread
    // doing the download.
    if (counts.size() == 1 && onFirst) onFirst();
  }
  std::vector<std::uint32_t> counts;
  std::function<void()> onFirst;

 private:
  InternetSession& _session;
};

std::string text(const std::vector<char>& bytes) { return std::string(bytes.begin(), bytes.end()); }

class InternetSessionTest : public testing::Test {
 protected:
  // Short waits, so that the stall case ends soon.
  InternetSessionFactoryImpl factory{DownloadTimeouts{std::chrono::seconds(5), std::chrono::seconds(1)}};
  TempDirectory dir;
};

// The sizes lie on either side of 1024 and include an empty body, so the split into reads of at
// most 1024 bytes is checked at its edges.
TEST_F(InternetSessionTest, BodiesArriveWholeInReadsOf1024BytesAtMostEachToldToTheListeners) {
  const std::vector<std::size_t> sizes = {0, 1, 1023, 1024, 1025, 5000, 300000};
  for (const std::size_t size : sizes) writeFile(dir.file("body" + std::to_string(size)), bodyOf(size));
  UpdateServerProcess server(dir.path().string());
  for (const std::size_t size : sizes) {
    SCOPED_TRACE(size);
    // A fresh session and recorder for each size, so no counts carry over from the previous size.
    const std::unique_ptr<InternetSession> session = factory.createSession();
    ReadRecorder recorder(*session);
    EXPECT_EQ(bodyOf(size), text(session->download(server.url("body" + std::to_string(size)), NO_BOUND)));
    EXPECT_EQ(size, session->getBytesRead());
    // A body of n bytes needs at least (n + 1023) / 1024 non-empty reads plus the final empty one:
    // 5000 bytes need 5 + 1 = 6 notifications, 0 bytes need 1.
    ASSERT_GE(recorder.counts.size(), (size + 1023) / 1024 + 1);
    std::uint32_t previous = 0;
    for (const std::uint32_t count : recorder.counts) {
      // The counts are unsigned, so a total that went down would wrap to a huge difference and
      // fail here too.
      EXPECT_LE(count - previous, 1024u);
      previous = count;
    }
    // The last, empty read is told too.
    EXPECT_EQ(size, recorder.counts.back());
    // An empty body may give a single notification, so the last two counts are compared only when
    // there are two.
    if (recorder.counts.size() >= 2) {
      EXPECT_EQ(recorder.counts[recorder.counts.size() - 2], recorder.counts.back());
    }
  }
  const std::vector<std::string> requests = server.stopAndListRequests();
  ASSERT_FALSE(requests.empty());
  // The requests are listed in arrival order, so the first is the 0-byte download, logged as
  // method, path, status and the client name sent.
  EXPECT_EQ("GET /body0 200 Microsoft Internet Browser", requests.front());
}

TEST_F(InternetSessionTest, AnErrorPageIsReturnedAsTheBody) {
  // This server answers with an error page; the download must not throw and must hand the page
  // back as its content.
  UpdateServerProcess server(dir.path().string(), {"--error-page", "404"});
  const std::string page = text(factory.createSession()->download(server.url("descriptor.xml"), NO_BOUND));
  EXPECT_NE(std::string::npos, page.find("<h1>Error 404</h1>")) << page;
}

TEST_F(InternetSessionTest, TheSystemProxySettingsAreFollowed) {
  writeFile(dir.file("body"), "proxied");
  UpdateServerProcess proxy(dir.path().string());
  ::setenv("http_proxy", proxy.url("").c_str(), 1);
  // A .invalid name never resolves, so a body can only arrive through the loopback server named by
  // http_proxy.
  const std::string url = "http://update.example.invalid/body";
  std::string body;
  EXPECT_NO_THROW(body = text(factory.createSession()->download(url, NO_BOUND)));
  ::unsetenv("http_proxy");
  const std::vector<std::string> requests = proxy.stopAndListRequests();
  // Exactly one request, the proxied one, reached the proxy.
  ASSERT_EQ(1u, requests.size());
  // The proxy is asked for the whole address.
  EXPECT_EQ("GET " + url + " ", requests[0].substr(0, url.size() + 5));
}

// Each case pairs an address and a bound with the expected start of the message; an empty
// systemText checks only up to "System error message: ".
TEST_F(InternetSessionTest, FailuresNameTheAddressAndTheSystemText) {
  writeFile(dir.file("body"), bodyOf(100000));
  writeFile(dir.file("small"), "small");
  UpdateServerProcess closing(dir.path().string(), {"--close-after", "3000"});
  // The fixture's one-second wait is what ends the stalled download with a time-out.
  UpdateServerProcess stalling(dir.path().string(), {"--stall-after", "3000"});
  UpdateServerProcess endless(dir.path().string(), {"--endless"});
  UpdateServerProcess redirectingAway(dir.path().string(), {"--redirect", "file:///etc/hostname"});
  // This server sends clients to closing's small file and is used after the loop; redirectingAway
  // points at a file address and is expected to fail.
  UpdateServerProcess redirecting(dir.path().string(), {"--redirect", closing.url("small")});
  // A port nobody listens on: one the system gave and took back.
  std::string closedPort;
  {
    // Started and stopped inside the block, so its port came from the system and is free again by
    // the time the cases run.
    UpdateServerProcess gone(dir.path().string());
    closedPort = gone.url("body");
    gone.stopAndListRequests();
  }
  struct Case {
    std::string url;
    std::uint32_t bound;
    std::string firstLine;
    std::string systemText;  // what the system error message starts with
  };
  // First line of the network failures; the two bound cases start with a different first line.
  const std::string internet = "CInternetException* e:\n";
  const std::vector<Case> cases = {
      {"http://no-such-host.invalid/update.xml", NO_BOUND, internet,
       "The server name or address could not be resolved"},
      {closedPort, NO_BOUND, internet, "A connection with the server could not be established"},
      {stalling.url("body"), NO_BOUND, internet, "The operation timed out"},
      {closing.url("body"), NO_BOUND, internet, ""},
      {"ftp://127.0.0.1/body", NO_BOUND, internet, ""},
      {"file:///etc/hostname", NO_BOUND, internet, ""},
      {redirectingAway.url("body"), NO_BOUND, internet, ""},
      {closing.url("body"), 2000, "CFileException* e\n", "The download is larger than the 2000 bytes allowed."},
      {endless.url("body"), 1000000, "CFileException* e\n", "The download is larger than the 1000000 bytes allowed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    try {
      factory.createSession()->download(c.url, c.bound);
      // Reached only when the download returned without throwing.
      ADD_FAILURE() << "no failure";
    } catch (const CancelledException& e) {
      // No case cancels, so a cancellation is caught on its own and reported as a failure with its
      // message.
      ADD_FAILURE() << e.getMessage();
    } catch (const InternetSessionException& e) {
      const std::string start = c.firstLine + "Error connecting or downloading data from: " + c.url +
                                "\nSystem error message: " + c.systemText;
      // Only the start is compared, since the system text can run on past the part a case names.
      EXPECT_EQ(start, e.getMessage().substr(0, start.size()));
    }
  }
  // A redirect to another web address is followed.
  EXPECT_EQ("small", text(factory.createSession()->download(redirecting.url("body"), NO_BOUND)));
}

// Cancelling before the first download makes every later download throw with the same message.
TEST_F(InternetSessionTest, ACancelledSessionFailsEveryDownloadWithoutConnecting) {
  writeFile(dir.file("body"), "body");
  UpdateServerProcess server(dir.path().string());
  const std::unique_ptr<InternetSession> session = factory.createSession();
  session->cancel();
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      session->download(server.url("body"), NO_BOUND);
      ADD_FAILURE() << "downloaded";
    } catch (const CancelledException& e) {
      EXPECT_EQ("Internet connection to " + server.url("body") + " cancelled.", e.getMessage());
    }
  }
  // The server logged no request, so the cancelled session never connected.
  EXPECT_TRUE(server.stopAndListRequests().empty());
}

// The read that waits for a slow or silent server ends when another thread cancels.
TEST_F(InternetSessionTest, CancelFromAnotherThreadEndsAWaitingDownload) {
  // 200000 bytes takes far more than one read, so the download is still going when the cancel
  // arrives.
  writeFile(dir.file("body"), bodyOf(200000));
  UpdateServerProcess slow(dir.path().string(), {"--throttle", "2000"});
  UpdateServerProcess silent(dir.path().string(), {"--stall-after", "5000"});
  // This factory uses its default waits rather than the fixture's short ones, so only the cancel
  // can end the silent case within the test.
  InternetSessionFactoryImpl patient;  // gives up on a silent server after a minute only
  for (const std::string& url : {slow.url("body"), silent.url("body")}) {
    SCOPED_TRACE(url);
    const std::unique_ptr<InternetSession> session = patient.createSession();
    ReadRecorder recorder(*session);
    std::thread canceller;
    // The first notification starts the canceller, so the cancel lands 300 ms after bytes began to
    // arrive, while a later read is waiting; the lambdas capture canceller and session by
    // reference, and both live until the join.
    recorder.onFirst = [&] {
      canceller = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        session->cancel();
      });
    };
    EXPECT_THROW(session->download(url, NO_BOUND), CancelledException);
    // A std::thread still joinable when destroyed calls std::terminate, so it is joined here; if
    // no notification came, it was never started and is not joinable.
    if (canceller.joinable()) canceller.join();
    // A count below the full body shows the download stopped early rather than finishing.
    EXPECT_LT(session->getBytesRead(), 200000u);
  }
}

}  // namespace
