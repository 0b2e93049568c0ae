// The store's rights and location: private modes whatever the umask, no journal left
// after a normal exit, and the default store refused when another user could have planted
// or changed it. A second user is played by a helper process that drops root.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "support/ChildProcess.h"
#include "support/TempRegistry.h"

namespace {

using testing_support::ChildProcess;
using testing_support::TempDirectory;
using testing_support::TempRegistry;

// Path of the helper program, fixed when the tests are built; the helper runs the registry command
// named by its first argument.
const std::string helper = VESTREL_REGISTRY_HELPER;
// The uid the helper drops to in the default-store tests; SetUp gives the store's home folders to
// this user.
constexpr uid_t otherUser = 65534;
// A uid that is neither root nor otherUser, used to give a folder, store or journal an owner other
// than the user of the store.
constexpr uid_t thirdUser = 1234;

mode_t modeOf(const std::string& path) {
  struct stat st {};
  // lstat, not stat, so a symbolic link reports its own mode rather than its target's; the mask
  // keeps the permission bits and drops the file type.
  EXPECT_EQ(0, ::lstat(path.c_str(), &st)) << path;
  return st.st_mode & 07777;
}

bool exists(const std::string& path) {
  struct stat st {};
  // Also true for a dangling symbolic link, since lstat does not follow it.
  return ::lstat(path.c_str(), &st) == 0;
}

// The helper's output as the other user with home: standard error's lines, then the code.
std::vector<std::string> useDefaultStoreAs(uid_t uid, const std::string& home) {
  // The arguments are the command, the uid to drop to and the home folder the helper is to use.
  ChildProcess child({helper, "default", std::to_string(uid), home});
  std::vector<std::string> lines;
  // Collects lines until the helper closes its output, so the code line ends up last.
  for (std::string line; child.readLine(line);) lines.push_back(line);
  // Zero here is the helper process's own exit status; the command's result travels as the last
  // line instead.
  EXPECT_EQ(0, child.wait());
  return lines;
}

TEST(RegistryStoreRights, NamedStoreIsPrivateWhateverTheUmaskAndLeavesNoJournal) {
  TempDirectory dir;
  const std::string store = dir.file("named.db");
  // With umask 0 nothing masks the creation modes, so any 0600 seen below comes from the store
  // code itself.
  const mode_t saved = ::umask(0);
  ASSERT_EQ(ERROR_SUCCESS, platform::registry::openStore(store));
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Private", 0, nullptr,
                                           REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                                           nullptr));
  RegCloseKey(key);
  // Writing a key and then flushing makes the store create its -wal and -shm files, so all three
  // paths exist when their modes are checked.
  ASSERT_EQ(ERROR_SUCCESS, platform::registry::flush());
  ::umask(saved);
  // The empty suffix checks the database file itself.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    SCOPED_TRACE(suffix);
    EXPECT_EQ(0600u, modeOf(store + suffix));
  }
  // A normal close must remove both journal files.
  ASSERT_EQ(ERROR_SUCCESS, platform::registry::closeStore());
  EXPECT_FALSE(exists(store + "-wal"));
  EXPECT_FALSE(exists(store + "-shm"));
}

// A store of the first schema, whose values lay inline in a table without row ids, is
// moved to the current one with its values and their order.
TEST(RegistryStoreRights, FirstSchemaIsMigrated) {
  TempRegistry registry;
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Old", 0, nullptr,
                                           REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                                           nullptr));
  for (const char* name : {"b", "a", "c"}) {
    // Size 2 stores the one-letter name plus its terminator, so each value's data equals its own
    // name.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, name, 0, REG_SZ,
                                            reinterpret_cast<const BYTE*>(name), 2));
  }
  RegCloseKey(key);
  // Closed so that the raw SQLite edit below is the only connection to the file.
  ASSERT_EQ(ERROR_SUCCESS, platform::registry::closeStore());
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(registry.storePath().c_str(), &db));
    // Rebuilds vals in the first schema's shape, a WITHOUT ROWID table keyed by key and folded
    // name, copies every row, and sets user_version 1 so openStore takes it for a first-schema
    // store.
    ASSERT_EQ(SQLITE_OK,
              sqlite3_exec(db,
                           "CREATE TABLE v1(key INTEGER NOT NULL, folded TEXT NOT NULL,"
                           " name TEXT NOT NULL, seq INTEGER NOT NULL, type INTEGER NOT NULL,"
                           " data BLOB NOT NULL, PRIMARY KEY(key, folded)) WITHOUT ROWID;"
                           "INSERT INTO v1 SELECT key, folded, name, seq, type, data FROM vals;"
                           "DROP TABLE vals; ALTER TABLE v1 RENAME TO vals;"
                           "PRAGMA user_version=1;",
                           nullptr, nullptr, nullptr));
    sqlite3_close(db);
  }
  // Opening a version 1 store runs the migration.
  ASSERT_EQ(ERROR_SUCCESS, platform::registry::openStore(registry.storePath()));
  ASSERT_EQ(ERROR_SUCCESS,
            RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Old", 0, KEY_READ, &key));
  std::vector<std::string> names;
  char name[16];
  DWORD size = sizeof name;
  // size is reset on each step because RegEnumValueA overwrites it with the length of the name it
  // returned.
  for (DWORD i = 0; RegEnumValueA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) ==
                    ERROR_SUCCESS;
       ++i, size = sizeof name) {
    names.push_back(name);
  }
  // The insertion order b, a, c survives rather than alphabetical order, so the migration keeps
  // the values' order.
  EXPECT_EQ((std::vector<std::string>{"b", "a", "c"}), names);
  char data[4];
  size = sizeof data;
  // Asking for "A" finds the value stored as "a", so lookup by folded name still works after
  // migration.
  EXPECT_EQ(ERROR_SUCCESS,
            RegQueryValueExA(key, "A", nullptr, nullptr, reinterpret_cast<LPBYTE>(data), &size));
  EXPECT_STREQ("a", data);
  RegCloseKey(key);
  ASSERT_EQ(ERROR_SUCCESS, platform::registry::closeStore());
  sqlite3* db = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(registry.storePath().c_str(), &db));
  sqlite3_stmt* version = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &version, nullptr));
  ASSERT_EQ(SQLITE_ROW, sqlite3_step(version));
  // Version 2 shows that the store was rewritten to the current schema, not just read.
  EXPECT_EQ(2, sqlite3_column_int(version, 0));
  sqlite3_finalize(version);
  sqlite3_close(db);
}

// The default store as a user other than root: created private, and refused where another
// user could have planted or could change it.
class DefaultStoreOfAnotherUser : public testing::Test {
 protected:
  void SetUp() override {
    // chown and dropping to another uid need root, so other users skip rather than fail.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user (uid 65534)";
    // The user must reach its home through the temporary folder.
    ::chmod(dir.path().c_str(), 0755);
    std::filesystem::create_directories(folder);
    // Walks from the store's folder up to, but not including, the temporary folder: for
    // .../home/.local/share/vestrel that chowns vestrel, share, .local and home, while the
    // temporary folder stays with root.
    for (std::filesystem::path at = folder; at != dir.path(); at = at.parent_path()) {
      ASSERT_EQ(0, ::chown(at.c_str(), otherUser, otherUser));
    }
  }

  // Runs the helper; empty when the store was used, else what it said.
  std::string refusal() {
    std::vector<std::string> lines = useDefaultStoreAs(otherUser, home);
    // No lines at all means the helper did not even report a code, which must not be mistaken for
    // success.
    if (lines.empty()) return "no output";
    const std::string code = lines.back();
    lines.pop_back();
    std::string said;
    for (const std::string& line : lines) said += line + "\n";
    // Example: lines {"vestrel registry: cannot open ...", "5"} give "vestrel registry: cannot
    // open ...\ncode 5", while lines {"0"} give "", the value the tests expect when the store was
    // used.
    return code == "0" ? said : said + "code " + code;
  }

  TempDirectory dir;
  // The other user's home; the helper receives it, so the default store falls under it.
  const std::string home = dir.file("home");
  const std::string folder = home + "/.local/share/vestrel";
  // The default store path the helper is expected to use for this home.
  const std::string store = folder + "/registry.db";
};

TEST_F(DefaultStoreOfAnotherUser, IsCreatedPrivateAndLeavesNoJournal) {
  // std::filesystem::remove deletes only an empty folder; the one SetUp made is empty, so the
  // helper has to create it anew.
  std::filesystem::remove(folder);
  EXPECT_EQ("", refusal());
  EXPECT_EQ(0700u, modeOf(folder));
  EXPECT_EQ(0600u, modeOf(store));
  struct stat st {};
  ASSERT_EQ(0, ::stat(store.c_str(), &st));
  // The helper creates the file while running as otherUser, so that user owns it.
  EXPECT_EQ(otherUser, st.st_uid);
  EXPECT_FALSE(exists(store + "-wal"));
  EXPECT_FALSE(exists(store + "-shm"));
  // A folder of its own that others may read is made private.
  ::chmod(folder.c_str(), 0755);
  ::chmod(store.c_str(), 0644);
  // A second use tightens the loosened modes rather than refusing, because the folder and the
  // store still belong to the user.
  EXPECT_EQ("", refusal());
  EXPECT_EQ(0700u, modeOf(folder));
  EXPECT_EQ(0600u, modeOf(store));
}

TEST_F(DefaultStoreOfAnotherUser, PlantedOrChangeableStoresAreRefused) {
  // Each row names its case, plants its condition and gives the reason the refusal must state.
  struct Case {
    const char* what;
    std::function<void()> plant;
    std::string reason;
  };
  // Lies outside folder, so removing the folder between rows never deletes it and the last check
  // can still read it.
  const std::string target = dir.file("target");
  const Case cases[] = {
      {"folder others may write", [&] { ::chmod(folder.c_str(), 0777); },
       "its folder " + folder + ": other users may write to it"},
      {"folder of a third user", [&] { ASSERT_EQ(0, ::chown(folder.c_str(), thirdUser, thirdUser)); },
       "its folder " + folder + ": it belongs to another user (uid 1234)"},
      {"store of a third user",
       [&] {
         testing_support::writeFile(store, "");
         ASSERT_EQ(0, ::chown(store.c_str(), thirdUser, thirdUser));
       },
       store + ": it belongs to another user (uid 1234)"},
      {"store others may write",
       [&] {
         testing_support::writeFile(store, "");
         ASSERT_EQ(0, ::chown(store.c_str(), otherUser, otherUser));
         ::chmod(store.c_str(), 0666);
       },
       store + ": other users may write to it"},
      {"journal of a third user",
       [&] {
         testing_support::writeFile(store + "-wal", "");
         ASSERT_EQ(0, ::chown((store + "-wal").c_str(), thirdUser, thirdUser));
       },
       store + "-wal: it belongs to another user (uid 1234)"},
      {"symbolic link at the store's path",
       [&] {
         testing_support::writeFile(target, "keep");
         ASSERT_EQ(0, ::chown(target.c_str(), otherUser, otherUser));
         ASSERT_EQ(0, ::symlink(target.c_str(), store.c_str()));
       },
       store + " is a symbolic link"},
  };
  // Each row starts from a fresh private folder owned by otherUser, so one row's planted file
  // cannot carry over into the next.
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ASSERT_EQ(0, ::chown(folder.c_str(), otherUser, otherUser));
    ::chmod(folder.c_str(), 0700);
    row.plant();
    // Every refusal is expected to end in code 5, whatever the reason.
    EXPECT_EQ("vestrel registry: cannot open the store " + store + ": " + row.reason +
                  "\ncode 5",
              refusal());
  }
  // Shows that the refused link was not followed into its target.
  EXPECT_EQ("keep", testing_support::readFile(target)) << "the link's target is untouched";
}

}  // namespace
