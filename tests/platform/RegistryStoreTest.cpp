// The store behind the registry functions: what a new store holds, persistence, grouped
// commits, several threads and processes, and a kill at any moment.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/NativePath.h"
#include "platform/win32.h"
#include "support/ChildProcess.h"
#include "support/TempRegistry.h"

namespace {

using testing_support::ChildProcess;
using testing_support::TempRegistry;

// Path of the helper program, fixed when the tests are built.
const std::string helper = VESTREL_REGISTRY_HELPER;

// A failure is recorded with EXPECT so the test goes on, and the returned handle is then null.
HKEY openKey(HKEY root, const char* path, REGSAM access) {
  HKEY key = nullptr;
  EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExA(root, path, 0, access, &key)) << path;
  return key;
}

// Creates the key, or opens it if it already exists, with full access.
HKEY createKey(HKEY root, const char* path) {
  HKEY key = nullptr;
  EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                           KEY_ALL_ACCESS, nullptr, &key, nullptr))
      << path;
  return key;
}

LSTATUS setDword(HKEY key, const std::string& name, DWORD value) {
  // Passes the four bytes of the DWORD as they lie in memory.
  return RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                        sizeof value);
}

// The DWORD value, or -1 when it is missing.
long long readDword(HKEY key, const std::string& name) {
  DWORD value = 0;
  DWORD size = sizeof value;
  const LSTATUS result = RegQueryValueExA(key, name.c_str(), nullptr, nullptr,
                                          reinterpret_cast<LPBYTE>(&value), &size);
  // Returning long long leaves -1 free as the marker for a missing value, since every DWORD is 0
  // or more.
  return result == ERROR_SUCCESS ? static_cast<long long>(value) : -1;
}

std::vector<std::string> subkeyNames(HKEY key) {
  std::vector<std::string> names;
  char name[256];
  // The loop ends at the first non-success result, which is how the end of the list shows; any
  // other failure also ends it.
  for (DWORD i = 0; RegEnumKeyA(key, i, name, sizeof name) == ERROR_SUCCESS; ++i) {
    names.push_back(name);
  }
  return names;
}

// What a helper process reads from the store: the value's decimal text or "missing".
std::string readInOtherProcess(const std::string& store, const char* key, const char* name) {
  ChildProcess reader({helper, "read", store, key, name});
  std::string line;
  // Only the first line counts; an empty string means the helper printed nothing.
  reader.readLine(line);
  EXPECT_EQ(0, reader.wait());
  return line;
}

TEST(RegistryStore, NewStoreHoldsTheKeysOfAUserProfile) {
  TempRegistry registry;
  for (const char* path :
       {"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\ZoneMap\\Domains",
        "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\ZoneMap\\Ranges"}) {
    // openKey already fails the test when a key is missing; the handle is closed straight away.
    RegCloseKey(openKey(HKEY_CURRENT_USER, path, KEY_READ));
  }
  HKEY tcpip = openKey(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters",
                       KEY_QUERY_VALUE);
  // 64 bytes hold the expected path and its terminator.
  char path[64];
  DWORD size = sizeof path;
  DWORD type = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(tcpip, "DataBasePath", nullptr, &type,
                                            reinterpret_cast<LPBYTE>(path), &size));
  RegCloseKey(tcpip);
  EXPECT_EQ(REG_EXPAND_SZ, type);
  // A Windows machine's value, which leads to the system's hosts file.
  EXPECT_STREQ("%SystemRoot%\\System32\\drivers\\etc", path);
  char expanded[64];
  // A zero result would mean that the expansion failed.
  ASSERT_NE(0u, ExpandEnvironmentStringsA(path, expanded, sizeof expanded));
  // The mapping is checked only on machines that have this hosts file.
  if (std::filesystem::exists("/etc/hosts")) {
    EXPECT_EQ("/etc/hosts", platform::nativePath(std::string(expanded) + "\\HOSTS"));
  }
}

TEST(RegistryStore, DefaultLocationFollowsTheEnvironment) {
  const char* saved = std::getenv(platform::registry::storeVariable);
  const std::string savedValue = saved ? saved : "";
  ::setenv(platform::registry::storeVariable, "/tmp/named.db", 1);
  EXPECT_EQ("/tmp/named.db", platform::registry::defaultStorePath());
  ::unsetenv(platform::registry::storeVariable);
  ::setenv("XDG_DATA_HOME", "/data", 1);
  // With the variable unset, XDG_DATA_HOME comes next, with vestrel/registry.db appended.
  EXPECT_EQ("/data/vestrel/registry.db", platform::registry::defaultStorePath());
  ::unsetenv("XDG_DATA_HOME");
  const std::string home = std::getenv("HOME");
  // Without either, HOME is used, with .local/share in between.
  EXPECT_EQ(home + "/.local/share/vestrel/registry.db", platform::registry::defaultStorePath());
  // Without HOME the password database says where home is; never the current folder.
  ::unsetenv("HOME");
  const passwd* user = ::getpwuid(::geteuid());
  ASSERT_NE(nullptr, user);
  EXPECT_EQ(std::string(user->pw_dir) + "/.local/share/vestrel/registry.db",
            platform::registry::defaultStorePath());
  ::setenv("HOME", home.c_str(), 1);
  // Restores HOME and the store variable for later tests; XDG_DATA_HOME is left unset.
  if (saved) ::setenv(platform::registry::storeVariable, savedValue.c_str(), 1);
}

TEST(RegistryStore, WritesSurviveClosingAndReopening) {
  TempRegistry registry;
  HKEY key = createKey(HKEY_CURRENT_USER, "Software\\Kept");
  ASSERT_EQ(ERROR_SUCCESS, setDword(key, "n", 42));
  RegCloseKey(key);
  ASSERT_EQ(ERROR_SUCCESS, platform::registry::closeStore());
  ASSERT_EQ(ERROR_SUCCESS, platform::registry::openStore(registry.storePath()));
  // Opened in different case and queried as "N", so key paths and value names match regardless of
  // case after a reopen.
  key = openKey(HKEY_CURRENT_USER, "software\\kept", KEY_READ);
  EXPECT_EQ(42, readDword(key, "N"));
  RegCloseKey(key);
}

TEST(RegistryStore, HandlesOfAClosedStoreAreInvalid) {
  TempRegistry registry;
  HKEY key = createKey(HKEY_CURRENT_USER, "Software\\Kept");
  // Reopening the store while key is still open, without closeStore, leaves key as a handle of the
  // earlier store.
  ASSERT_EQ(ERROR_SUCCESS, platform::registry::openStore(registry.storePath()));
  // Writing and closing through that handle both fail the same way.
  EXPECT_EQ(ERROR_INVALID_HANDLE, setDword(key, "n", 1));
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(key));
}

TEST(RegistryStore, StoreThatIsNotADatabaseIsRefused) {
  testing_support::TempDirectory dir;
  testing_support::writeFile("bad.db", std::string(4096, 'x'));
  testing::internal::CaptureStderr();
  // A 4096-byte file of 'x' is no SQLite database; it is refused with ERROR_BADDB, and the message
  // on standard error names the file.
  EXPECT_EQ(ERROR_BADDB, platform::registry::openStore(dir.file("bad.db")));
  EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("bad.db"));
  // The refused file is left byte for byte as it was.
  EXPECT_EQ(std::string(4096, 'x'), testing_support::readFile("bad.db")) << "nothing lost";
  // Resets the store for later tests; its result is not checked.
  platform::registry::closeStore();
}

TEST(RegistryStore, OtherProcessesSeeWritesOnceCommitted) {
  TempRegistry registry;
  HKEY key = createKey(HKEY_CURRENT_USER, "Shared");
  ASSERT_EQ(ERROR_SUCCESS, setDword(key, "flushed", 7));
  // flush commits at once, so the helper's first read sees 7.
  ASSERT_EQ(ERROR_SUCCESS, platform::registry::flush());
  EXPECT_EQ("7", readInOtherProcess(registry.storePath(), "Shared", "flushed"));

  // Without a flush the timer commits within a fraction of a second.
  ASSERT_EQ(ERROR_SUCCESS, setDword(key, "timed", 8));
  std::string seen;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Polls every 50 ms for up to 10 seconds; each try starts a new helper, which sees only
  // committed data.
  while ((seen = readInOtherProcess(registry.storePath(), "Shared", "timed")) != "8" &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ("8", seen);
  RegCloseKey(key);
}

TEST(RegistryStore, TwoProcessesWriteOneStore) {
  TempRegistry registry;
  constexpr int count = 3000;
  HKEY mine = createKey(HKEY_CURRENT_USER, "Mine");
  // Commits the creation of Mine before the writers start.
  ASSERT_EQ(ERROR_SUCCESS, platform::registry::flush());
  {
    // Each helper writes count values under its own key in the same store file.
    ChildProcess first({helper, "write", registry.storePath(), "First", std::to_string(count)});
    ChildProcess second({helper, "write", registry.storePath(), "Second", std::to_string(count)});
    // This process writes at the same time, through its own grouped transactions.
    for (int i = 0; i < count; ++i)
      ASSERT_EQ(ERROR_SUCCESS, setDword(mine, "v" + std::to_string(i), i));
    EXPECT_EQ(0, first.wait());
    EXPECT_EQ(0, second.wait());
  }
  RegCloseKey(mine);
  // What this process reads next comes from a new snapshot.
  ASSERT_EQ(ERROR_SUCCESS, platform::registry::flush());
  for (const char* name : {"First", "Second", "Mine"}) {
    SCOPED_TRACE(name);
    HKEY key = openKey(HKEY_CURRENT_USER, name, KEY_READ);
    DWORD values = 0;
    ASSERT_EQ(ERROR_SUCCESS,
              RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                               nullptr, nullptr, nullptr, nullptr));
    // Each of the three keys holds all 3000 of its values, so none of the writers lost a write.
    EXPECT_EQ(static_cast<DWORD>(count), values);
    EXPECT_EQ(count - 1, readDword(key, "v" + std::to_string(count - 1)));
    RegCloseKey(key);
  }
  // Names come back sorted, with Software, from the new store's profile, among them.
  EXPECT_EQ((std::vector<std::string>{"First", "Mine", "Second", "Software"}),
            subkeyNames(HKEY_CURRENT_USER));
}

TEST(RegistryStore, ThreadsShareTheStore) {
  TempRegistry registry;
  constexpr int perThread = 2000;
  // Each thread writes and reads back under its own key and enumerates the shared root every 100
  // writes, so both threads' reads and writes interleave on one store.
  auto work = [](const char* path) {
    HKEY key = createKey(HKEY_CURRENT_USER, path);
    for (int i = 0; i < perThread; ++i) {
      const std::string name = "v" + std::to_string(i);
      EXPECT_EQ(ERROR_SUCCESS, setDword(key, name, i));
      EXPECT_EQ(i, readDword(key, name));
      if (i % 100 == 0) subkeyNames(HKEY_CURRENT_USER);
    }
    RegCloseKey(key);
  };
  std::thread worker(work, "Worker");
  // The main thread does the same work as the worker, at the same time.
  work("Interface");
  worker.join();
  for (const char* path : {"Worker", "Interface"}) {
    HKEY key = openKey(HKEY_CURRENT_USER, path, KEY_READ);
    EXPECT_EQ(perThread - 1, readDword(key, "v" + std::to_string(perThread - 1))) << path;
    RegCloseKey(key);
  }
}

// A writer killed at a random moment leaves a store that opens and holds a prefix of its
// writes: subkey i, then value i, for i = 0, 1, ...
TEST(RegistryStore, KillLeavesAPrefixOfTheWrites) {
  TempRegistry registry;
  // A fixed seed makes the kill delays the same on every run of the test.
  std::mt19937 random(20240607);
  std::uniform_int_distribution<int> delayMs(0, 250);
  constexpr int runs = 12;
  long long longest = 0;
  for (int run = 0; run < runs; ++run) {
    SCOPED_TRACE(run);
    const std::string keyPath = "Sequence" + std::to_string(run);
    {
      ChildProcess writer({helper, "sequence", registry.storePath(), keyPath});
      std::string line;
      // The delay is counted from the helper's "ready" line, not from its launch.
      ASSERT_TRUE(writer.readLine(line));
      ASSERT_EQ("ready", line);
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
      writer.kill(SIGKILL);
      // ChildProcess reports death by a signal as 128 plus the signal number.
      EXPECT_EQ(128 + SIGKILL, writer.wait());
    }
    // Reopening gives this process a fresh view that holds whatever the killed writer committed.
    ASSERT_EQ(ERROR_SUCCESS, platform::registry::openStore(registry.storePath()));
    HKEY key = nullptr;
    // Killed before its first commit, the writer leaves nothing, not even its key.
    const LSTATUS opened = RegOpenKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &key);
    if (opened == ERROR_FILE_NOT_FOUND) continue;
    ASSERT_EQ(ERROR_SUCCESS, opened);
    const std::vector<std::string> keys = subkeyNames(key);
    DWORD values = 0;
    ASSERT_EQ(ERROR_SUCCESS,
              RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                               nullptr, nullptr, nullptr, nullptr));
    // Subkey i is written before value i, so a prefix holds as many values as subkeys, or one
    // fewer.
    ASSERT_TRUE(values == keys.size() || values + 1 == keys.size())
        << keys.size() << " keys, " << values << " values";
    for (std::size_t i = 0; i < keys.size(); ++i) {
      char expected[32];
      // Names are zero-padded to eight digits, e.g. i = 3 gives "00000003", so the sorted
      // enumeration follows the write order.
      std::snprintf(expected, sizeof expected, "%08zu", i);
      ASSERT_EQ(expected, keys[i]);
      // The last key may still lack its value, so only indices below values are read.
      if (i < values) {
        ASSERT_EQ(static_cast<long long>(i), readDword(key, expected));
      }
    }
    longest = std::max<long long>(longest, static_cast<long long>(keys.size()));
    RegCloseKey(key);
  }
  // Runs that committed nothing are skipped above, so this fails only when no delay let any write
  // through.
  EXPECT_GT(longest, 0) << "no run committed anything";
}

}  // namespace
