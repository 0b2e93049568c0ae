// The window back end on a real display: posted tasks through GLib's main loop, quitting,
// and the window's rectangle. Run under Xvfb by tests/tarvel/with-xvfb.sh.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "WindowHost.h"
#include "tarvelDlg.h"

namespace tarvel::test {
namespace {

bool fileHolds(const std::string& path, const std::string& text) {
  std::ifstream file(path);
  std::stringstream content;
  content << file.rdbuf();
  return content.str().find(text) != std::string::npos;
}

class WindowHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!WindowHost::displayAvailable()) GTEST_SKIP() << "no display could be opened (DISPLAY is not set or refused)";
    host = std::make_unique<WindowHost>();
    host->open(CtarvelDlg::SHELL_DOCUMENT, {{"SCAN", false}});
  }

  // Runs the host and check on its thread until check holds or about five seconds have
  // passed, letting the display answer in between. A host runs once.
  bool eventually(std::function<bool()> check) {
    bool held = false;
    int tries = 0;
    std::function<void()> attempt = [&] {
      held = check();
      if (held || ++tries == 500) {
        host->quit();
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      host->post(attempt);
    };
    host->post(attempt);
    host->run();
    return held;
  }

  std::unique_ptr<WindowHost> host;
};

TEST_F(WindowHostTest, TasksFromWorkersRunInTheirOrderOnTheWindowsThread) {
  constexpr int WORKERS = 3;
  constexpr int TASKS = 400;
  const auto windowThread = std::this_thread::get_id();
  std::vector<std::vector<int>> seen(WORKERS);
  std::atomic<int> done{0};
  bool foreignThread = false;
  std::vector<std::thread> workers;
  for (int worker = 0; worker < WORKERS; ++worker) {
    workers.emplace_back([&, worker] {
      for (int task = 0; task < TASKS; ++task) {
        host->post([&, worker, task] {
          if (std::this_thread::get_id() != windowThread) foreignThread = true;
          seen[worker].push_back(task);
          if (++done == WORKERS * TASKS) host->quit();
        });
      }
    });
  }
  host->run();
  for (auto& worker : workers) worker.join();

  EXPECT_FALSE(foreignThread);
  for (int worker = 0; worker < WORKERS; ++worker) {
    SCOPED_TRACE("worker " + std::to_string(worker));
    ASSERT_EQ(static_cast<std::size_t>(TASKS), seen[worker].size());
    for (int task = 0; task < TASKS; ++task) EXPECT_EQ(task, seen[worker][task]);
  }
}

TEST_F(WindowHostTest, QuitEndsTheRunAfterTheCurrentTaskAndLaterPostsAreDropped) {
  std::vector<std::string> ran;
  host->post([&] {
    ran.push_back("first");
    host->quit();
    ran.push_back("after quit");
  });
  host->post([&] { ran.push_back("second"); });
  host->run();
  EXPECT_EQ((std::vector<std::string>{"first", "after quit"}), ran);

  // Nothing posted after the run, or left from it, may run once the host is gone, even
  // when the same main loop runs again for another window.
  host->post([&] { ran.push_back("late"); });
  host.reset();
  WindowHost next;
  next.open(CtarvelDlg::SHELL_DOCUMENT, {});
  next.post([&] { next.quit(); });
  next.run();
  EXPECT_EQ(2u, ran.size());
}

TEST_F(WindowHostTest, AMovedWindowReportsTheRectangleItWasGiven) {
  int width = 0;
  int height = 0;
  ASSERT_TRUE(host->getScreenSize(width, height));
  EXPECT_GT(width, 0);
  EXPECT_GT(height, 0);

  const WindowRect wanted{50, 60, 650, 500};
  WindowRect rect;
  bool away = true;
  host->moveWindow(wanted);
  EXPECT_TRUE(eventually([&] {
    host->getWindowRect(rect, away);
    return rect.left == wanted.left && rect.top == wanted.top && rect.right == wanted.right &&
           rect.bottom == wanted.bottom;
  })) << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;
  EXPECT_FALSE(away);
}

TEST_F(WindowHostTest, ThePageShowsContentThatIsNotUtf8) {
  // A host whose page reports what it shows.
  char pattern[] = "/tmp/tarvel-trace-XXXXXX";
  const int fd = mkstemp(pattern);
  ASSERT_NE(-1, fd);
  close(fd);
  WindowOptions options;
  options.tracePath = pattern;
  host = std::make_unique<WindowHost>(options);
  host->open(CtarvelDlg::SHELL_DOCUMENT, {});
  // Pushed before the page is ready and again after: a HOSTS line in Latin-1, say.
  host->setInnerHtml("CtarvelDlg", "<p id=\"first\">caf\xe9</p>");
  host->setTitle("caf\xe9");
  bool firstShown = false;
  const bool secondShown = eventually([&] {
    if (!firstShown && fileHolds(pattern, " first")) {
      firstShown = true;
      host->setInnerHtml("CtarvelDlg", "<p id=\"second\">\xff\xfe</p>");
    }
    return firstShown && fileHolds(pattern, " second");
  });
  std::ifstream trace(pattern);
  std::stringstream lines;
  lines << trace.rdbuf();
  std::remove(pattern);
  EXPECT_TRUE(firstShown) << lines.str();
  EXPECT_TRUE(secondShown) << lines.str();
}

TEST_F(WindowHostTest, AMissingIconFileIsNoError) {
  host->setIcons(".\\system\\no-such-icon.ico");
  host->setTitle("tarvel");
  EXPECT_TRUE(host->addSystemMenuItem("&About tarvel...", CtarvelDlg::IDM_ABOUTBOX));
  EXPECT_FALSE(host->addSystemMenuItem("", CtarvelDlg::IDM_ABOUTBOX));
}

}  // namespace
}  // namespace tarvel::test
