// The hosts-block scan against a real HOSTS file in a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "cpp/com/dravix/products/vestrel/HostsBlockScan.h"
#include "cpp/com/dravix/products/vestrel/VestrelEngineImpl.h"
#include "cpp/com/dravix/products/vestrel/EngineTestSupport.h"
#include "support/HostsLocation.h"
#include "support/TempRegistry.h"
#include "windows/registry/RegistryFactoryImpl.h"

namespace {

using namespace com::dravix::products::vestrel;
using windows::file::HostsEntry;

// One expected suggestion: "-" removes, "+" adds; the entry by its text.
struct Expected {
  // "-" for a removal, "+" for an add.
  const char* kind;
  std::string text;
  std::string description;
  bool recommend;
};

// Same format as the Expected overload below, so actual and expected suggestions compare as string
// vectors; " | recommended" appears only when recommended.
std::string describe(const HostsModification& m) {
  return std::string(m.kind == HostsModification::ADD_ENTRY ? "+ " : "- ") + m.entry.text + " | " +
         m.description + (m.recommend ? " | recommended" : "");
}

std::vector<std::string> describe(const std::vector<Expected>& expected) {
  std::vector<std::string> all;
  for (const Expected& e : expected) {
    all.push_back(std::string(e.kind) + " " + e.text + " | " + e.description +
                  (e.recommend ? " | recommended" : ""));
  }
  return all;
}

// Keyed by name, so a later definition with the same name replaces an earlier one.
HostDefinitions definitions(std::initializer_list<HostDefinition> entries) {
  HostDefinitions all;
  for (const HostDefinition& entry : entries) all[entry.name] = entry;
  return all;
}

class HostsBlockScanTest : public testing::Test {
 protected:
  // Points the HOSTS lookup at the temporary directory, so every test's HOSTS file lives there.
  void SetUp() override { testing_support::setHostsDirectory(registry.directory().path().string()); }

  std::string hostsPath() const { return registry.directory().file("HOSTS"); }

  // Scans and returns the suggestions in readable form; assertion reports go to reports.
  std::vector<std::string> scan(const HostDefinitions& hosts) { return scan(hosts, loader); }
  // Captures only the scan's own output into `reports`. Suggestions are appended to the fixture's
  // vector, which a caller must clear between scans, and every suggestion the scan makes is
  // expected to come unselected.
  std::vector<std::string> scan(const HostDefinitions& hosts, const io::file::FileLoader& fileLoader) {
    testing::internal::CaptureStdout();
    _scanHostsBlock(hosts, hostsFile, fileLoader, existsChecker, factory, suggestions, problems);
    reports = testing::internal::GetCapturedStdout();
    std::vector<std::string> all;
    for (const HostsModification& m : suggestions) {
      EXPECT_FALSE(m.selected);
      all.push_back(describe(m));
    }
    return all;
  }

  testing_support::TempRegistry registry;
  windows::registry::RegistryFactoryImpl factory;
  io::file::FileLoaderImpl loader;
  io::file::FileExistsCheckerImpl existsChecker;
  // The scan loads the file into this object; tests read its entries afterwards.
  windows::file::HostsFile hostsFile;
  std::vector<HostsModification> suggestions;
  std::vector<std::string> problems;
  std::string reports;
};

TEST(BlockingLine, PutsTheNameInTheSeventeenthColumn) {
  EXPECT_EQ((HostsEntry{HostsEntry::HOST_LINE, "ads.example.com", "127.0.0.1", "127.0.0.1       ads.example.com"}),
            blockingLine("ads.example.com"));
}

// In the expected lists, duplicate lines are removed first (removal always recommended), then each
// definition gets its suggestions; a wrong-address line of a blocked host is removed with a
// recommendation even when the definition has none.
TEST_F(HostsBlockScanTest, Cases) {
  const HostDefinition blockAds{"ads.example.com", true, "Blocks ads", false};
  const HostDefinition blockTracker{"tracker.example.net", true, "Blocks tracker", true};
  const HostDefinition unblockOld{"old.example.org", false, "Unblocks old", false};
  struct Case {
    const char* name;
    std::string hostsFile;
    HostDefinitions hosts;
    std::vector<Expected> expected;
  };
  const std::string bom = "\xEF\xBB\xBF";
  // Each row gives the file contents, the definitions and the expected suggestions in order; the
  // host compared is the line's first name only, with letter case kept.
  const Case cases[] = {
      {"the worked example",
       "127.0.0.1 localhost\r\n10.0.0.1 tracker.example.net\r\n127.0.0.1 localhost\r\n",
       definitions({{"ads.example.com", true, "Blocks ads", true}, blockTracker}),
       {{"-", "127.0.0.1 localhost", "Duplicate entry", true},
        {"+", "127.0.0.1       ads.example.com", "Blocks ads", true},
        {"-", "10.0.0.1 tracker.example.net", "Blocks tracker", true},
        {"+", "127.0.0.1       tracker.example.net", "Blocks tracker", true}}},
      {"duplicates come before every definition, whatever the name order",
       "127.0.0.1 a.example\n0.0.0.0 tracker.example.net\n127.0.0.1 zz.example\n127.0.0.1 zz.example\n"
       "127.0.0.1 a.example\n",
       definitions({blockAds, blockTracker}),
       {{"-", "127.0.0.1 zz.example", "Duplicate entry", true},
        {"-", "127.0.0.1 a.example", "Duplicate entry", true},
        {"+", "127.0.0.1       ads.example.com", "Blocks ads", false},
        {"-", "0.0.0.0 tracker.example.net", "Blocks tracker", true},
        {"+", "127.0.0.1       tracker.example.net", "Blocks tracker", true}}},
      {"a redirection elsewhere is replaced, its removal always recommended",
       "127.0.0.01 ads.example.com\n", definitions({blockAds}),
       {{"-", "127.0.0.01 ads.example.com", "Blocks ads", true},
        {"+", "127.0.0.1       ads.example.com", "Blocks ads", false}}},
      {"another letter case is another host", "127.0.0.1 ADS.example.com\n", definitions({blockAds}),
       {{"+", "127.0.0.1       ads.example.com", "Blocks ads", false}}},
      {"an alias is not the line's host", "127.0.0.1 other.example ads.example.com\n",
       definitions({blockAds}), {{"+", "127.0.0.1       ads.example.com", "Blocks ads", false}}},
      {"a first line at 127.0.0.1 wins over later lines elsewhere",
       "127.0.0.1 ads.example.com\n0.0.0.0 ads.example.com\n10.0.0.1 ads.example.com # x\n",
       definitions({blockAds}),
       {{"-", "0.0.0.0 ads.example.com", "Duplicate entry", true},
        {"-", "10.0.0.1 ads.example.com # x", "Duplicate entry", true}}},
      {"a byte-order mark does not hide the first line's address",
       bom + "127.0.0.1 ads.example.com\r\n127.0.0.1 ads.example.com\r\n", definitions({blockAds}),
       {{"-", "127.0.0.1 ads.example.com", "Duplicate entry", true}}},
      {"unblocking removes the redirection", "# c\n127.0.0.1 old.example.org\n", definitions({unblockOld}),
       {{"-", "127.0.0.1 old.example.org", "Unblocks old", false}}},
      {"unblocking a host listed twice removes both lines",
       "127.0.0.1 old.example.org\n127.0.0.1 old.example.org\n", definitions({unblockOld}),
       {{"-", "127.0.0.1 old.example.org", "Duplicate entry", true},
        {"-", "127.0.0.1 old.example.org", "Unblocks old", false}}},
      {"unblocking an absent host does nothing", "127.0.0.1 localhost\n", definitions({unblockOld}), {}},
      {"the IPv6 loopback line is no duplicate of the IPv4 one",
       "127.0.0.1\tlocalhost\n127.0.1.1\tdebian\n::1     localhost ip6-localhost ip6-loopback\n"
       "ff02::1 ip6-allnodes\n::1 localhost\n",
       definitions({blockAds}),
       {{"-", "::1 localhost", "Duplicate entry", true},
        {"+", "127.0.0.1       ads.example.com", "Blocks ads", false}}},
  };
  // Each row rewrites the file and clears the suggestions; problems are never cleared, so a
  // problem in any row shows in every later check.
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    testing_support::writeFile(hostsPath(), row.hostsFile);
    suggestions.clear();
    EXPECT_EQ(describe(row.expected), scan(row.hosts));
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ("", reports);
  }
}

TEST_F(HostsBlockScanTest, RemovalsCarryTheLoadedLineAndTheFileStaysLoaded) {
  testing_support::writeFile(hostsPath(), "0.0.0.0 ads.example.com # old\n");
  // Expects two suggestions, the removal of the line and the blocking line to add.
  scan(definitions({{"ads.example.com", true, "Blocks ads", true}}));
  ASSERT_EQ(2u, suggestions.size());
  ASSERT_EQ(1u, hostsFile.getEntries().size());
  // The removal carries the loaded entry itself, trailing comment included in its text.
  EXPECT_EQ(hostsFile.getEntries()[0], suggestions[0].entry);
  EXPECT_EQ((HostsEntry{HostsEntry::HOST_LINE, "ads.example.com", "0.0.0.0", "0.0.0.0 ads.example.com # old"}),
            suggestions[0].entry);
}

// The loader would fail if it were used, so no problem and no report show that the scan returns
// before loading when there are no definitions.
TEST_F(HostsBlockScanTest, WithoutHostDefinitionsTheFileIsNotRead) {
  testing_support::writeFile(hostsPath(), "127.0.0.1 a\n127.0.0.1 a\n");
  const engine_test::FakeFileLoader failingLoader;
  EXPECT_TRUE(scan({}, failingLoader).empty());
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ("", reports);
}

// No HOSTS file was written, so a missing file is expected to act like an empty one and get the
// blocking line.
TEST_F(HostsBlockScanTest, AMissingFileGetsTheBlockingLines) {
  EXPECT_EQ(describe({{"+", "127.0.0.1       ads.example.com", "Blocks ads", true}}),
            scan(definitions({{"ads.example.com", true, "Blocks ads", true}})));
}

TEST_F(HostsBlockScanTest, AFileThatCannotBeReadIsAScanProblem) {
  testing_support::writeFile(hostsPath(), "127.0.0.1 a\n");
  const engine_test::FakeFileLoader failingLoader;
  // An earlier suggestion that the failed scan must leave in place without adding any of its own.
  suggestions.push_back({HostsModification::ADD_ENTRY, blockingLine("earlier"), "kept", true, false});
  scan(definitions({{"ads.example.com", true, "Blocks ads", true}}), failingLoader);
  // The problem names the path joined with a backslash.
  EXPECT_EQ(std::vector<std::string>{"No such file: " + registry.directory().path().string() + "\\HOSTS"}, problems);
  EXPECT_NE(std::string::npos, reports.find("false")) << reports;
  ASSERT_EQ(1u, suggestions.size());
  EXPECT_EQ("kept", suggestions[0].description);
}

TEST_F(HostsBlockScanTest, ARegistryFailureWhileLocatingTheFileIsAScanProblem) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters",
                                         0, KEY_SET_VALUE, &key));
  const DWORD number = 7;
  // Writes a DWORD 7 in the temporary registry where the HOSTS location is read, so locating the
  // file fails.
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "DataBasePath", 0, REG_DWORD,
                                          reinterpret_cast<const BYTE*>(&number), sizeof number));
  RegCloseKey(key);
  EXPECT_TRUE(scan(definitions({{"ads.example.com", true, "Blocks ads", true}})).empty());
  ASSERT_EQ(1u, problems.size());
  // The problem reports the type of the value actually stored.
  EXPECT_NE(std::string::npos, problems[0].find("The actual type was 4.")) << problems[0];
  EXPECT_NE(std::string::npos, reports.find("false")) << reports;
}

// The engine's scan run: the third scan fills the HOSTS suggestions and keeps the file
// loaded for the fix.
class EngineHostsScanTest : public HostsBlockScanTest {
 protected:
  engine_test::FakeUpdate update;
  io::file::FileSaverImpl saver;
  windows::file::DirectoryCreatorImpl directoryCreator;
  std::string publicKey;
  windows::com::ComInitializer com;
};

TEST_F(EngineHostsScanTest, ScanRunFillsTheHostsSuggestions) {
  testing_support::writeFile(hostsPath(), "127.0.0.1 localhost\r\n10.0.0.1 tracker.example.net\r\n");
  // The engine uses the fixture's registry factory, loader, saver, existence checker and directory
  // creator.
  VestrelEngineImpl engine(&factory, &update, nullptr, &loader, &saver, &existsChecker, true, &publicKey,
                           &directoryCreator, nullptr, nullptr, nullptr);
  // One hosts-block definition with no description; the expected suggestions read "Blocks "
  // followed by the host.
  io::file::TestStreamImpl definitionsStream(engine_test::definitionsXml(
      engine_test::productInfo("A", 1),
      "<hosts-block-plugin><host block='true' recommend='true'>tracker.example.net</host>"
      "</hosts-block-plugin>"));
  io::file::TestStreamImpl signature("");
  io::file::TestStreamImpl permanent(engine_test::definitionsXml(engine_test::productInfo("P", 1)));
  engine.loadDefinitions(definitionsStream, signature, permanent);
  engine_test::RecordingListener listener;
  // Removed again before the test ends, since the listener is destroyed before the engine.
  listener.watch(&engine);
  engine.addListener(&listener);
  engine.startScan();
  listener.waitFor(ENGINE_SCAN_FINISHED);
  engine.removeListener(&listener);

  std::vector<std::string> found;
  for (const HostsModification& m : engine.getSuggestions().hostsModifications) found.push_back(describe(m));
  EXPECT_EQ(describe({{"-", "10.0.0.1 tracker.example.net", "Blocks tracker.example.net", true},
                      {"+", "127.0.0.1       tracker.example.net", "Blocks tracker.example.net", true}}),
            found);
  EXPECT_TRUE(engine.getScanProblems().empty());
  // The engine's HOSTS file stays loaded with both lines for a later fix.
  EXPECT_EQ(2u, engine.getHostsFile().getEntries().size());
}

}  // namespace
