// Worker threads: one run each, joined before they go, misuse reported as assertions.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "platform/thread/ThreadImpl.h"
#include "support/TempDirectory.h"

namespace {

using platform::thread::ThreadImpl;

// Records what its run saw; may be held inside run until released.
class RecordingRunnable : public com::dravix::products::vestrel::Runnable {
 public:
  void run() override {
    ++runs;
    // thread is set only when a test wants to check isCurrentThread from inside the run.
    if (thread != nullptr) sawItself = thread->isCurrentThread();
    std::unique_lock<std::mutex> lock(mutex);
    // Setting entered under the mutex and notifying lets waitUntilEntered return only once run has
    // begun.
    entered = true;
    changed.notify_all();
    // Blocks until release() is called, so a test can look at the thread while its run is under
    // way; after release, later runs pass straight through.
    changed.wait(lock, [&] { return released; });
    // Throwing after the wait lets threadEntry see an exception escape the run.
    if (throws) throw std::runtime_error("escaped");
  }
  void waitUntilEntered() {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return entered; });
  }
  void release() {
    std::lock_guard<std::mutex> lock(mutex);
    released = true;
    changed.notify_all();
  }

  // Atomic because runs and sawItself are written on the worker thread and read on the test
  // thread.
  std::atomic<int> runs{0};
  ThreadImpl* thread = nullptr;
  std::atomic<bool> sawItself{false};
  bool throws = false;
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false;
  bool released = false;
};

class ThreadImplTest : public testing::Test {
 protected:
  // The assertion reports printed while action runs.
  template <typename Action>
  std::string reports(Action action) {
    // Assertion reports go to standard output, so capturing it around action collects just that
    // action's reports.
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
  }

  testing_support::TempDirectory dir;  // takes assertion.txt
  RecordingRunnable runnable;
};

TEST_F(ThreadImplTest, RunsOnceOnItsOwnThreadAndKnowsItFromTheStart) {
  const std::string printed = reports([&] {
    ThreadImpl thread(&runnable);
    // Set after construction and before start, so the run can ask its thread whether it is
    // current.
    runnable.thread = &thread;
    EXPECT_EQ(ThreadImpl::CREATED, thread.getState());
    thread.start();
    EXPECT_EQ(ThreadImpl::STARTED, thread.getState());
    runnable.waitUntilEntered();
    // From the test thread this is false, while the run saw true from its own thread.
    EXPECT_FALSE(thread.isCurrentThread());
    runnable.release();
    thread.join();
    thread.join();  // joined already: returns at once
    EXPECT_EQ(ThreadImpl::JOINED, thread.getState());
  });
  // A correct use prints no assertion report.
  EXPECT_EQ("", printed);
  EXPECT_EQ(1, runnable.runs);
  EXPECT_TRUE(runnable.sawItself);
}

TEST_F(ThreadImplTest, MisuseIsReportedAndHarmless) {
  // Released beforehand, so no run in the cases below blocks.
  runnable.release();
  struct Misuse {
    const char* name;
    const char* report;
    void (*act)(ThreadImpl&);
  };
  // Each case's report is the text of the condition that failed.
  const Misuse cases[] = {
      {"join before start", "Message: _state == STARTED || _state == JOINED\n",
       [](ThreadImpl& t) { t.join(); }},
      {"second start", "Message: _state == CREATED\n",
       [](ThreadImpl& t) { t.start(); t.start(); t.join(); }},
      {"destroyed while running", "Message: _state == CREATED || _state == JOINED\n",
       [](ThreadImpl& t) { t.start(); }},
  };
  for (const Misuse& row : cases) {
    SCOPED_TRACE(row.name);
    const int runsBefore = runnable.runs;
    const std::string printed = reports([&] {
      ThreadImpl thread(&runnable);
      row.act(thread);
    });
    EXPECT_NE(std::string::npos, printed.find(row.report)) << printed;
    // No case runs the runnable more than once, even the one that starts twice.
    EXPECT_LE(runnable.runs - runsBefore, 1) << "never more than one run";
  }
  // The second start and the destroyed thread each ran once; join before start never ran.
  EXPECT_EQ(2, runnable.runs) << "the thread destroyed while running finished its run first";
}

TEST_F(ThreadImplTest, EntryReportsWhatEscapesTheRunAndAMissingRunnable) {
  runnable.throws = true;
  runnable.release();
  int result = 0;
  // Calls the entry directly on this thread, so no ThreadImpl is involved and runnable.thread
  // stays null.
  std::string printed = reports([&] { result = ThreadImpl::threadEntry(&runnable); });
  EXPECT_EQ(-1, result);
  // An exception escaping run is reported as a failed assertion of false, and the entry returns
  // -1.
  EXPECT_NE(std::string::npos, printed.find("Message: false\n"));
  printed = reports([&] { result = ThreadImpl::threadEntry(nullptr); });
  EXPECT_EQ(-1, result);
  // A null runnable is reported as a failed condition on p, also with -1.
  EXPECT_NE(std::string::npos, printed.find("Message: p\n"));
  runnable.throws = false;
  // When nothing is thrown, the entry returns 0.
  EXPECT_EQ(0, ThreadImpl::threadEntry(&runnable));
}

}  // namespace
