// The fix run against a real temporary registry store, HOSTS file and documents folder:
// what it changes, what it records, and the log it writes.
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <regex>

#include "cpp/com/dravix/products/vestrel/FixRun.h"
#include "io/file/FileExceptions.h"
#include "platform/NativePath.h"
#include "support/TempRegistry.h"
#include "util/DateAndTime.h"
#include "windows/registry/RegistryExceptions.h"
#include "windows/registry/RegistryFactoryImpl.h"

namespace {

namespace fs = std::filesystem;
using namespace com::dravix::products::vestrel;
using windows::file::HostsEntry;
using testing_support::readFile;
using testing_support::writeFile;

// Registry path under HKEY_CURRENT_USER that every test key is appended to, so `key` arguments
// start with a backslash, e.g. "\\example.com"; expected log lines repeat it after "HKCU\\".
const std::string domains = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\ZoneMap\\Domains";
// Expected start of every log: the first two lines come from the product name, version and address
// passed in run(), and the test expects the remaining header lines and the blank line unchanged.
const std::string logHead =
    "Tarvel v1.2 log\nhttps://tarvel.example/\nVestrel Engine v0.038b\nhttp://www.tarvel.example/\n\n";

// Builds one registry modification on domains + key; `selected` defaults to true, so only tests
// about skipped modifications pass false.
RegistryModification modification(RegistryModification::Action action, const std::string& key,
                                  const std::string& group, bool selected = true) {
  RegistryModification result;
  result.action = action;
  result.key = domains + key;
  result.group = group;
  result.selected = selected;
  return result;
}

// A value named "*" holding DWORD 4, which the log shows as "...\\*=4" after the key path.
RegistryModification dwordValue(const std::string& key, const std::string& group, bool selected = true) {
  RegistryModification result = modification(RegistryModification::ADD_VALUE, key, group, selected);
  result.valueName = "*";
  result.data.type = RegistryData::DWORD_DATA;
  result.data.number = 4;
  return result;
}

HostsEntry hostLine(const std::string& address, const std::string& host) {
  return {HostsEntry::HOST_LINE, host, address, address + " " + host};
}

HostsModification hostsChange(HostsModification::Kind kind, const HostsEntry& entry, bool selected = true) {
  HostsModification result;
  result.kind = kind;
  result.entry = entry;
  result.selected = selected;
  return result;
}

// Ends every line with "\r\n", the last one included; SetUp writes the starting file with it and
// run()'s saver writes the edited list with it, so expected file contents end in "\r\n".
std::string hostsText(const std::vector<HostsEntry>& entries) {
  std::string text;
  for (const HostsEntry& entry : entries) text += entry.text + "\r\n";
  return text;
}

// Takes away root's right to write what the permission bits forbid, on this thread only.
class WithoutOverride {
 public:
  // Only root has the override to drop; for other users the permission bits already apply. It
  // reads the thread's capabilities into _saved, clears CAP_DAC_OVERRIDE from the effective set of
  // the first data word (capabilities 0 to 31), and records in _active whether capset accepted it.
  WithoutOverride() {
    if (::geteuid() != 0) return;
    ::syscall(SYS_capget, &_header, _saved);
    // Lowers a copy so that _saved still holds the original set for the destructor to restore.
    __user_cap_data_struct lowered[2] = {_saved[0], _saved[1]};
    lowered[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
    _active = ::syscall(SYS_capset, &_header, lowered) == 0;
  }
  // Restores only what was lowered; if capset failed there is nothing to undo.
  ~WithoutOverride() {
    if (_active) ::syscall(SYS_capset, &_header, _saved);
  }
  // False means root kept the override, so a permission-denied save could not be produced and the
  // caller has to skip.
  bool works() const { return ::geteuid() != 0 || _active; }

 private:
  // Version 3 capability data spans two structs; pid 0 means the calling thread.
  __user_cap_header_struct _header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct _saved[2]{};
  bool _active = false;
};

// Each test runs against a real temporary registry, an "etc/hosts" file relative to the working
// directory, and a documents folder inside the temporary registry's directory, named through
// XDG_DOCUMENTS_DIR.
class FixRunTest : public testing::Test {
 protected:
  void SetUp() override {
    // Captured for the whole test and dropped in TearDown, so reports the code prints do not mix
    // into the test output.
    testing::internal::CaptureStdout();  // assertion reports
    // create_directory returns false instead of throwing when "etc" already exists, so tests reuse
    // the folder; writeFile then resets the file's content for each test.
    fs::create_directory("etc");
    writeFile(hostsPath, hostsText(hostsEntries));
    ::setenv("XDG_DOCUMENTS_DIR", (registry.directory().path() / "documents").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("XDG_DOCUMENTS_DIR");
    testing::internal::GetCapturedStdout();
  }

  // Each call builds a fresh context and results. The HOSTS entries are handed out only on request
  // and counted, and every save is counted and written through the real saver, so tests can tell
  // whether the fix asked for the list or saved it. The fix writes into the fixture's vectors and
  // log path, which the tests read afterwards.
  void run() {
    const FixContext context{&factory,
                             [&]() -> const std::vector<HostsEntry>& {
                               ++hostsEntriesAsked;
                               return hostsEntries;
                             },
                             [&](const std::vector<HostsEntry>& entries) {
                               ++hostsSaves;
                               saver.saveFile(hostsPath, hostsText(entries), {});
                             },
                             saver,
                             directoryCreator,
                             {"Tarvel", "1.2", "https://tarvel.example/", "https://tarvel.example/troubleshoot"}};
    FixResults results{registryChanges, hostsChanges, problems, logFilePath};
    runFix(suggestions, context, results);
  }
  // The reported path uses backslashes (see the pattern in
  // NothingSelectedChangesNothingAndSaysSo), so it goes through nativePath before being read.
  std::string log() const { return readFile(platform::nativePath(logFilePath)); }
  // Only "key not found" counts as absence; any other registry exception escapes and fails the
  // test.
  bool keyExists(const std::string& key) const {
    try {
      factory.openKey(HKEY_CURRENT_USER, domains + key, KEY_READ);
      return true;
    } catch (const windows::registry::RegistryKeyNotFoundException&) {
      return false;
    }
  }
  // Creates every missing key along the path, which is how RemovalTakesTheWholeTreeBelowTheKey
  // builds a 200-level chain with one call; the ASSERT only returns from this helper.
  void createKey(const std::string& key) const {
    HKEY handle = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, (domains + key).c_str(), 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &handle, nullptr));
    RegCloseKey(handle);
  }

  // Declared first, so it is constructed before the members that use the temporary registry and
  // destroyed after them.
  testing_support::TempRegistry registry;
  windows::registry::RegistryFactoryImpl factory;
  io::file::FileSaverImpl saver;
  windows::file::DirectoryCreatorImpl directoryCreator;
  const std::string hostsPath = "etc/hosts";
  // A comment line, localhost and an ads line; LogListsChangesAndProblems removes the ads line and
  // keeps the other two.
  std::vector<HostsEntry> hostsEntries{{HostsEntry::COMMENT_LINE, "", "", "# hosts"},
                                       hostLine("127.0.0.1", "localhost"),
                                       hostLine("10.0.0.1", "ads.example.com")};
  int hostsSaves = 0;
  int hostsEntriesAsked = 0;
  Suggestions suggestions;
  std::vector<std::string> registryChanges;
  std::vector<std::string> hostsChanges;
  std::vector<std::string> problems;
  // Set by a successful run; stays empty when the run fails before writing the log.
  std::string logFilePath;
};

TEST_F(FixRunTest, NothingSelectedChangesNothingAndSaysSo) {
  suggestions.registryModifications = {modification(RegistryModification::ADD_SUBKEY, "\\example.com", "a", false)};
  suggestions.hostsModifications = {hostsChange(HostsModification::ADD_ENTRY, hostLine("127.0.0.1", "x"), false)};
  run();
  EXPECT_FALSE(keyExists("\\example.com"));
  EXPECT_EQ(0, hostsSaves);
  // A large HOSTS file's line list is not even built.
  EXPECT_EQ(0, hostsEntriesAsked);
  // With nothing applied, each of the three sections still appears, as its "No ..." line followed
  // by a blank line.
  EXPECT_EQ(logHead + "No registry changes made\n\nNo HOSTS file changes made\n\n"
                      "No problems encountered during fixing\n\n",
            log());
  // The log folder is the documents folder plus a backslash-joined subfolder, whatever the
  // platform's separator.
  const std::string folder = (registry.directory().path() / "documents").string() + "\\My Tarvel Logs";
  // Every regex metacharacter in the folder path is escaped ("$&" puts back the matched character
  // after a backslash), so the folder matches literally; after it comes a backslash and a name
  // such as "2005-12-09 14.03.07.txt".
  EXPECT_TRUE(std::regex_match(logFilePath, std::regex(std::regex_replace(folder, std::regex(R"([\\.^$|()\[\]{}*+?])"), R"(\$&)") +
                                                         R"(\\\d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d\.txt)")))
      << logFilePath;
  EXPECT_TRUE(fs::is_directory(registry.directory().path() / "documents" / "My Tarvel Logs"));
}

// Registry changes, HOSTS changes and a problem, each in its section; the HOSTS file saved
// once with every change.
TEST_F(FixRunTest, LogListsChangesAndProblems) {
  // The DWORD on "\\missing.example" fails because that key is never created, so the problem falls
  // between changes that succeed.
  suggestions.registryModifications = {
      modification(RegistryModification::ADD_SUBKEY, "\\example.com", "a"),
      dwordValue("\\example.com", "a"),
      dwordValue("\\missing.example", "b"),  // no such key: a problem between two changes
      modification(RegistryModification::ADD_SUBKEY, "\\other.example", "c"),
  };
  // The third removal matches no line in the file; it is expected to produce neither a change line
  // nor a problem.
  suggestions.hostsModifications = {
      hostsChange(HostsModification::ADD_ENTRY, hostLine("127.0.0.1", "bad.example")),
      hostsChange(HostsModification::REMOVE_ENTRY, hostLine("10.0.0.1", "ads.example.com")),
      hostsChange(HostsModification::REMOVE_ENTRY, hostLine("10.0.0.9", "gone.example")),
  };
  run();
  ASSERT_EQ(1u, problems.size());
  // find returning 0 means the problem starts with this text; the problem spells the hive out in
  // full, while change lines use "HKCU".
  EXPECT_EQ(0u, problems[0].find("Error when opening a registry key, the key doesn't exist. Key: "
                                 "HKEY_CURRENT_USER\\" + domains + "\\missing.example"))
      << problems[0];
  EXPECT_TRUE(keyExists("\\example.com"));
  EXPECT_TRUE(keyExists("\\other.example"));
  EXPECT_EQ(1, hostsSaves);
  // The comment and localhost lines stay in place, the ads line is gone, and the added line is
  // appended at the end.
  EXPECT_EQ("# hosts\r\n127.0.0.1 localhost\r\n127.0.0.1 bad.example\r\n", readFile(hostsPath));
  // Each section heading is underlined with dashes of the same length, and the sections are
  // separated by blank lines; only a run with problems ends with the troubleshooting address from
  // the context.
  EXPECT_EQ(logHead +
                "Registry modifications\n----------------------\n"
                "Added subkey: HKCU\\" + domains + "\\example.com\n"
                "New DWORD value: HKCU\\" + domains + "\\example.com\\*=4\n"
                "Added subkey: HKCU\\" + domains + "\\other.example\n\n"
                "HOSTS modifications\n-------------------\n"
                "Redirection from 'bad.example' to '127.0.0.1' added\n"
                "Redirection from 'ads.example.com' to '10.0.0.1' removed\n\n"
                "Problems encountered during fixing:\n-----------------------------------\n" +
                problems[0] + "\n\nFor troubleshooting, please visit https://tarvel.example/troubleshoot\n\n",
            log());
}

// The selection of a group's first modification decides for the whole group: "skipped" is left
// alone even though its DWORD was selected, and "applied" also gets its unselected DWORD.
TEST_F(FixRunTest, GroupFollowsItsFirstRecord) {
  suggestions.registryModifications = {
      modification(RegistryModification::ADD_SUBKEY, "\\skipped.example", "skipped", false),
      dwordValue("\\skipped.example", "skipped", true),
      modification(RegistryModification::ADD_SUBKEY, "\\applied.example", "applied", true),
      dwordValue("\\applied.example", "applied", false),
  };
  run();
  EXPECT_FALSE(keyExists("\\skipped.example"));
  // The run writes the group's decision back into the suggestions' selected flags.
  EXPECT_FALSE(suggestions.registryModifications[1].selected);
  EXPECT_TRUE(suggestions.registryModifications[3].selected);
  EXPECT_EQ((std::vector<std::string>{"Added subkey: HKCU\\" + domains + "\\applied.example",
                                      "New DWORD value: HKCU\\" + domains + "\\applied.example\\*=4"}),
            registryChanges);
  EXPECT_TRUE(problems.empty());
}

// The first subkey action on a key is the only one, whichever action comes later.
TEST_F(FixRunTest, KeyIsAddedOrRemovedOncePerRun) {
  const auto add = RegistryModification::ADD_SUBKEY;
  const auto remove = RegistryModification::REMOVE_SUBKEY;
  struct Case {
    const char* name;
    bool existing;
    std::vector<RegistryModification::Action> actions;
    bool existsAfter;
    std::string change;
  } cases[] = {
      {"added twice", false, {add, add}, true, "Added subkey: "},
      {"removed, then added", true, {remove, add}, false, "Removed subkey: "},
      {"added, then removed", false, {add, remove}, true, "Added subkey: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The key comes from the first five characters of the name, e.g. "removed, then added" gives
    // "\\remov.example"; the first and third cases share "\\added.example".
    const std::string key = "\\" + std::string(c.name).substr(0, 5) + ".example";
    // The existing key gets a child, so the removal has to take a key that is not empty.
    if (c.existing) createKey(key + "\\ads");
    suggestions.registryModifications.clear();
    for (const auto action : c.actions) suggestions.registryModifications.push_back(modification(action, key, c.name));
    // Cleared per case so each case sees only its own change; problems are not cleared because any
    // problem already fails the test.
    registryChanges.clear();
    run();
    EXPECT_EQ(c.existsAfter, keyExists(key));
    // Exactly one line per case: the first action on the key, and nothing for the second.
    EXPECT_EQ(std::vector<std::string>{c.change + "HKCU\\" + domains + key}, registryChanges);
    EXPECT_TRUE(problems.empty()) << problems.front();
  }
}

// A removed key takes every key below it, however deep, and nothing beside it.
TEST_F(FixRunTest, RemovalTakesTheWholeTreeBelowTheKey) {
  std::string deep = "\\tree.example";
  // Builds "\\tree.example\\level0\\level1...\\level199".
  for (int level = 0; level < 200; ++level) deep += "\\level" + std::to_string(level);
  createKey(deep);
  createKey("\\tree.example\\ads\\x");
  createKey("\\tree.example\\www");
  // Shares "\\tree.example" as a name prefix but is a sibling, and must survive the removal.
  createKey("\\tree.example2");
  // Removing an absent key is expected to give a problem, not a change line.
  suggestions.registryModifications = {modification(RegistryModification::REMOVE_SUBKEY, "\\tree.example", "t"),
                                       modification(RegistryModification::REMOVE_SUBKEY, "\\absent.example", "u")};
  run();
  EXPECT_FALSE(keyExists("\\tree.example"));
  EXPECT_TRUE(keyExists("\\tree.example2"));
  EXPECT_EQ(std::vector<std::string>{"Removed subkey: HKCU\\" + domains + "\\tree.example"}, registryChanges);
  ASSERT_EQ(1u, problems.size());
  EXPECT_EQ(0u, problems[0].find("Error when deleteing a key. Entry: ")) << problems[0];
}

TEST_F(FixRunTest, FailedHostsSaveKeepsTheFileAndBecomesAProblem) {
  const std::string before = readFile(hostsPath);
  // With the file read-only and "etc" not writable, the save can neither overwrite the file nor
  // create anything beside it.
  fs::permissions(hostsPath, fs::perms::owner_read);
  fs::permissions("etc", fs::perms::owner_read | fs::perms::owner_exec);
  suggestions.registryModifications = {modification(RegistryModification::ADD_SUBKEY, "\\example.com", "a")};
  suggestions.hostsModifications = {hostsChange(HostsModification::ADD_ENTRY, hostLine("127.0.0.1", "bad.example"))};
  {
    // Scoped so the capability comes back before the directory permissions are restored below.
    WithoutOverride asUser;
    if (!asUser.works()) GTEST_SKIP() << "cannot drop root's override of permission bits";
    run();
  }
  // Gives "etc" write permission back so later tests and cleanup can change it.
  fs::permissions("etc", fs::perms::owner_all);
  EXPECT_EQ(before, readFile(hostsPath));
  // "etc" holds only the HOSTS file, so the failed save leaves no other file behind.
  EXPECT_EQ(1u, std::distance(fs::directory_iterator("etc"), fs::directory_iterator()));
  // A failed save records no HOSTS change even though one was selected, while the registry change
  // is still logged.
  EXPECT_TRUE(hostsChanges.empty());
  ASSERT_EQ(1u, problems.size());
  EXPECT_EQ(0u, problems[0].find("An error occurred when trying to open the file for writing.\nFilename: 'etc/hosts'."))
      << problems[0];
  // The problem carries the system's error text after its own message.
  EXPECT_NE(std::string::npos, problems[0].find("Access is denied."));
  EXPECT_EQ(logHead + "Registry modifications\n----------------------\nAdded subkey: HKCU\\" + domains +
                "\\example.com\n\nNo HOSTS file changes made\n\n"
                "Problems encountered during fixing:\n-----------------------------------\n" +
                problems[0] + "\n\nFor troubleshooting, please visit https://tarvel.example/troubleshoot\n\n",
            log());
}

TEST_F(FixRunTest, MissingDocumentsFolderThatCannotBeMadeFailsTheRun) {
  // A regular file where a parent folder would be, so the documents folder cannot be created.
  writeFile("not-a-folder", "");
  ::setenv("XDG_DOCUMENTS_DIR", (registry.directory().path() / "not-a-folder" / "documents").c_str(), 1);
  try {
    run();
    FAIL() << "ran without a documents folder";
  } catch (const exceptions::Exception& e) {
    // The run is expected to throw rather than record a problem, because without the folder there
    // is nowhere to write the log.
    EXPECT_EQ(0u, e.getMessage().find("Error when getting a folder path.\nFolder path id: 32773")) << e.getMessage();
  }
  EXPECT_TRUE(logFilePath.empty());
}

// The edit with an index must give what removing line by line from the start gives.
TEST(FixRun, HostsEditMatchesLineByLineRemoval) {
  // A fixed seed replays the same 200 rounds on every run.
  std::mt19937 random(7);
  // Two entries share an address and two share a host, plus an empty line, so a removal matches
  // only an entry equal in every field.
  const std::vector<HostsEntry> pool{hostLine("127.0.0.1", "a"), hostLine("127.0.0.1", "b"),
                                     hostLine("10.0.0.1", "a"), {HostsEntry::EMPTY_LINE, "", "", ""}};
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    std::vector<HostsEntry> entries;
    // Zero to seven entries, with repeats likely from a pool of four.
    for (unsigned i = random() % 8; i > 0; --i) entries.push_back(pool[random() % pool.size()]);
    std::vector<HostsModification> modifications;
    for (unsigned i = random() % 8; i > 0; --i) {
      // Each modification is an add or a removal; about three in four are selected.
      modifications.push_back(hostsChange(random() % 2 ? HostsModification::ADD_ENTRY : HostsModification::REMOVE_ENTRY,
                                          pool[random() % pool.size()], random() % 4 != 0));
    }
    std::vector<HostsEntry> expected = entries;
    std::vector<std::string> expectedLines;
    // Reference model: walk the modifications in order and skip unselected ones. An add appends
    // and logs a line. A removal erases the first equal entry in the list as it stands, which
    // includes entries added earlier. A removal that finds nothing logs nothing.
    for (const HostsModification& m : modifications) {
      if (!m.selected) continue;
      if (m.kind == HostsModification::ADD_ENTRY) {
        expected.push_back(m.entry);
        expectedLines.push_back("Redirection from '" + m.entry.host + "' to '" + m.entry.address + "' added");
      } else {
        const auto found = std::find(expected.begin(), expected.end(), m.entry);
        if (found == expected.end()) continue;
        expected.erase(found);
        expectedLines.push_back("Redirection from '" + m.entry.host + "' to '" + m.entry.address + "' removed");
      }
    }
    std::vector<std::string> lines;
    // editHostsEntries returns the edited list and appends its log lines to `lines`.
    EXPECT_EQ(expected, editHostsEntries(entries, modifications, lines));
    EXPECT_EQ(expectedLines, lines);
  }
}

TEST(FixRun, LogFileNameCarriesTheLocalMoment) {
  // tm_year counts from 1900 and tm_mon from 0, so 105, 11 and 9 give 2005-12-09.
  std::tm moment{};
  moment.tm_year = 105;
  moment.tm_mon = 11;
  moment.tm_mday = 9;
  moment.tm_hour = 14;
  moment.tm_min = 3;
  moment.tm_sec = 7;
  // The name starts with a backslash, zero-pads every field and separates the time with dots.
  EXPECT_EQ("\\2005-12-09 14.03.07.txt", fixLogFileName(util::DateAndTime(moment)));
  moment.tm_year = 126;
  moment.tm_mon = 0;
  moment.tm_mday = 1;
  moment.tm_hour = 0;
  moment.tm_min = 0;
  moment.tm_sec = 60;  // a leap second
  // Second 60 is shown as 59 in the same minute, not rolled into the next minute.
  EXPECT_EQ("\\2026-01-01 00.00.59.txt", fixLogFileName(util::DateAndTime(moment)));
}

}  // namespace
