// The whole-file save: who may replace a file, what a replacement keeps, and what a killed
// save leaves behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>

#include "io/file/FileErrorMessage.h"
#include "io/file/FileHelper.h"
#include "support/TempDirectory.h"

namespace {

namespace fs = std::filesystem;
using io::file::CouldNotSaveFileException;
using io::file::FileHelper;
using testing_support::readFile;
using testing_support::TempDirectory;
using testing_support::writeFile;

// An unprivileged user for the checks that root's rights would hide.
constexpr uid_t otherUser = 65534;
constexpr gid_t otherGroup = 65534;

std::string saveMessage(const std::string& file, const std::string& data) {
  try {
    FileHelper::saveFile(file, data, {});
  } catch (const CouldNotSaveFileException& e) {
    return e.getMessage();
  }
  return "saved";
}

// Runs action in a child process and returns what it wrote to the pipe.
std::string inChild(const std::function<std::string()>& action) {
  int ends[2];
  if (::pipe(ends) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ends[0]);
    const std::string result = action();
    const ssize_t written = ::write(ends[1], result.data(), result.size());
    ::_exit(written == static_cast<ssize_t>(result.size()) ? 0 : 1);
  }
  ::close(ends[1]);
  std::string result;
  char chunk[512];
  ssize_t got;
  while ((got = ::read(ends[0], chunk, sizeof chunk)) > 0) result.append(chunk, static_cast<std::size_t>(got));
  ::close(ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return result;
}

// Every name in the folder but the given ones.
std::vector<std::string> othersIn(const fs::path& folder, const std::vector<std::string>& known) {
  std::vector<std::string> others;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (std::find(known.begin(), known.end(), name) == known.end()) others.push_back(name);
  }
  return others;
}

ino_t inodeOf(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_ino;
}

TEST(FileSave, DataTooBigLineNamesBothSizes) {
  EXPECT_EQ("Could not save the file because the data size was too big. The data size is 2147483648. "
            "The data cannot be bigger than 2147483647 bytes.",
            io::file::dataTooBigLine(2147483648u));
}

// A rename needs only the folder's permission: a file the process may not write must be
// refused all the same, with the open's own words, and stay as it was.
TEST(FileSave, FileTheProcessMayNotWriteIsRefusedInAWritableFolder) {
  TempDirectory dir;
  writeFile("f", "old");
  fs::permissions(dir.path(), fs::perms::all);
  fs::permissions("f", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const auto save = [] { return saveMessage("f", "new"); };
  // Root writes whatever the permission bits say, so the check runs as another user.
  const std::string message = ::geteuid() == 0 ? inChild([&] {
    if (::setgid(otherGroup) != 0 || ::setuid(otherUser) != 0) return std::string("setuid failed");
    return save();
  })
                                               : save();
  ASSERT_NE("setuid failed", message);
  EXPECT_EQ("An error occurred when trying to open the file for writing.\nFilename: 'f'.\n"
            "Current working directory: '" + dir.path().string() + "'.\n"
            "System error message: Access is denied.\r\n\nC++ exception: 'basic_ios::clear: iostream error'.",
            message);
  EXPECT_EQ("old", readFile("f"));
  EXPECT_TRUE(othersIn(dir.path(), {"f"}).empty());
}

// A file with one name is replaced (a new file takes its place); one with several names is
// written in place so that every name sees the new content.
TEST(FileSave, ReplacesASingleNameAndWritesSeveralNamesInPlace) {
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "hard-linked" : "single name");
    TempDirectory dir;
    writeFile("hosts", "old content\n");
    if (linked) fs::create_hard_link("hosts", "other-name");
    const ino_t before = inodeOf("hosts");
    FileHelper::saveFile("hosts", "new\n", {});
    EXPECT_EQ("new\n", readFile("hosts"));
    EXPECT_EQ(linked, before == inodeOf("hosts"));
    if (linked) {
      EXPECT_EQ("new\n", readFile("other-name"));
    }
    EXPECT_TRUE(othersIn(dir.path(), {"hosts", "other-name"}).empty());
  }
}

TEST(FileSave, ReplacementKeepsOwnerGroupAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user takes root";
  TempDirectory dir;
  writeFile("f", "old");
  ASSERT_EQ(0, ::chown("f", otherUser, otherGroup));
  ASSERT_EQ(0, ::chmod("f", 0640));
  FileHelper::saveFile("f", "new", {});
  struct stat info {};
  ASSERT_EQ(0, ::stat("f", &info));
  EXPECT_EQ(otherUser, info.st_uid);
  EXPECT_EQ(otherGroup, info.st_gid);
  EXPECT_EQ(0640u, info.st_mode & 07777);
  EXPECT_EQ("new", readFile("f"));
}

// A user who may write a file but not give it away (the folder lets him replace it) has
// it written in place: the owner stays.
TEST(FileSave, FileOfAnotherOwnerIsWrittenInPlaceByAnUnprivilegedUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs two users";
  TempDirectory dir;
  fs::permissions(dir.path(), fs::perms::all);
  writeFile("f", "old");
  ASSERT_EQ(0, ::chmod("f", 0666));
  const std::string message = inChild([] {
    if (::setgid(otherGroup) != 0 || ::setuid(otherUser) != 0) return std::string("setuid failed");
    return saveMessage("f", "new");
  });
  EXPECT_EQ("saved", message);
  struct stat info {};
  ASSERT_EQ(0, ::stat("f", &info));
  EXPECT_EQ(0u, info.st_uid);
  EXPECT_EQ("new", readFile("f"));
  EXPECT_TRUE(othersIn(dir.path(), {"f"}).empty());
}

// A write in place that fails part-way (a full disk) puts the old content back and leaves
// no copy behind.
TEST(FileSave, FailedWriteInPlacePutsTheOldContentBack) {
  TempDirectory dir;
  writeFile("hosts", "127.0.0.1 localhost\n");
  fs::create_hard_link("hosts", "other-name");
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  const std::string message = saveMessage("hosts", std::string(100000, 'x'));
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(0u, message.find("An error occurred while trying to save the file.\n")) << message;
  EXPECT_EQ(std::string::npos, message.find("kept in")) << message;
  EXPECT_EQ("127.0.0.1 localhost\n", readFile("hosts"));
  EXPECT_EQ("127.0.0.1 localhost\n", readFile("other-name"));
  EXPECT_TRUE(othersIn(dir.path(), {"hosts", "other-name"}).empty());
}

// Kills a process in the middle of saving, many times at random moments: the file holds
// the old or the new content, or, while it is written in place, a kept copy holds the old.
// What a killed save leaves beside the file says it is ours.
class KilledSave : public testing::TestWithParam<bool> {};

TEST_P(KilledSave, LeavesOldOrNewContentOrAKeptCopy) {
  const bool inPlace = GetParam();
  TempDirectory dir;
  std::string oldContent;
  std::string newContent;
  for (int line = 0; line < 200000; ++line) {
    oldContent += "127.0.0.1 old" + std::to_string(line) + ".example\r\n";
    newContent += "0.0.0.0 new" + std::to_string(line) + ".example\r\n";
  }
  const auto prepare = [&] {
    for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove(entry.path());
    writeFile("hosts", oldContent);
    if (inPlace) fs::create_hard_link("hosts", "other-name");
  };
  prepare();
  const auto start = std::chrono::steady_clock::now();
  FileHelper::saveFile("hosts", newContent, {});
  const auto oneSave = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);

  std::mt19937 random(12345);
  int torn = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    prepare();
    const pid_t child = ::fork();
    if (child == 0) {
      try {
        FileHelper::saveFile("hosts", newContent, {});
      } catch (...) {
        ::_exit(2);
      }
      ::_exit(0);
    }
    int status = 0;
    bool ended = false;
    if (round % 2 == 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(random() % (oneSave.count() * 12 / 10 + 1)));
    } else {
      // Every other round aims at the write itself: it waits for the file (in place) or a
      // temporary beside it (replaced) to start changing.
      while (!ended && fs::file_size("hosts") == oldContent.size() &&
             (inPlace || othersIn(dir.path(), {"hosts", "other-name"}).empty())) {
        ended = ::waitpid(child, &status, WNOHANG) == child;
      }
      if (round % 4 == 3) std::this_thread::sleep_for(std::chrono::microseconds(random() % 300));
    }
    if (!ended) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
    }
    ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) != 0);

    const std::string now = readFile("hosts");
    std::vector<std::string> kept;
    for (const std::string& name : othersIn(dir.path(), {"hosts", "other-name"})) {
      const bool ours = name.rfind("hosts.vestrel-temp-", 0) == 0 || name.rfind("hosts.vestrel-kept-", 0) == 0;
      EXPECT_TRUE(ours) << name;
      // A copy being made is a temporary of its own until renamed.
      if (name.rfind("hosts.vestrel-kept-", 0) == 0 && name.find(".vestrel-temp-") == std::string::npos) {
        kept.push_back(name);
        // It may hold what only the file's owner may read.
        EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write, fs::status(name).permissions());
      }
    }
    if (now == oldContent || now == newContent) continue;
    ++torn;
    ASSERT_TRUE(inPlace) << "a replaced file was seen half-written";
    ASSERT_EQ(1u, kept.size());
    EXPECT_EQ(oldContent, readFile(kept.front()));
  }
  if (inPlace) RecordProperty("torn", torn);
}

INSTANTIATE_TEST_SUITE_P(FileSave, KilledSave, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& param) {
                           return param.param ? std::string("InPlace") : std::string("Replaced");
                         });

}  // namespace
