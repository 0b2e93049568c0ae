// The HOSTS file: line kinds, line breaks, repeated hosts, writing back, and its location.
#include <gtest/gtest.h>

#include <filesystem>

#include "io/file/FileExceptions.h"
#include "io/file/FileOperations.h"
#include "platform/NativePath.h"
#include "support/HostsLocation.h"
#include "support/TempRegistry.h"
#include "windows/file/HostsFile.h"
#include "windows/registry/RegistryExceptions.h"
#include "windows/registry/RegistryFactoryImpl.h"

namespace {

using testing_support::readFile;
using testing_support::writeFile;
using windows::file::HostsEntry;
using windows::file::HostsFile;

constexpr char bom[] = "\xEF\xBB\xBF";

HostsEntry hostLine(const std::string& address, const std::string& host, const std::string& text) {
  return {HostsEntry::HOST_LINE, host, address, text};
}

HostsEntry otherLine(HostsEntry::Kind kind, const std::string& text) { return {kind, "", "", text}; }

// A fresh store whose HOSTS folder is the test's temporary directory.
class HostsFileTest : public testing::Test {
 protected:
  void SetUp() override { testing_support::setHostsDirectory(registry.directory().path().string()); }

  std::string hostsPath() const { return registry.directory().file("HOSTS"); }
  void load(const std::string& bytes) {
    writeFile(hostsPath(), bytes);
    hosts.load(loader, exists, factory);
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> all;
    for (const HostsEntry& entry : hosts.getEntries()) all.push_back(entry.text);
    return all;
  }

  testing_support::TempRegistry registry;
  windows::registry::RegistryFactoryImpl factory;
  io::file::FileLoaderImpl loader;
  io::file::FileSaverImpl saver;
  io::file::FileExistsCheckerImpl exists;
  HostsFile hosts;
};

TEST(HostsLine, KindAddressAndHost) {
  struct Case {
    std::string line;
    HostsEntry expected;
  };
  const Case cases[] = {
      {"127.0.0.1 localhost", hostLine("127.0.0.1", "localhost", "127.0.0.1 localhost")},
      {"  10.0.0.2\tads.example.com   # note",
       hostLine("10.0.0.2", "ads.example.com", "  10.0.0.2\tads.example.com   # note")},
      {"10.0.0.3 a#b", hostLine("10.0.0.3", "a", "10.0.0.3 a#b")},
      {"127.0.0.1 a b c", hostLine("127.0.0.1", "a", "127.0.0.1 a b c")},
      {"::1 localhost ip6-localhost", hostLine("::1", "localhost", "::1 localhost ip6-localhost")},
      {"localhost", otherLine(HostsEntry::UNPARSED_LINE, "localhost")},
      {"10.0.0.1 #blocked", otherLine(HostsEntry::UNPARSED_LINE, "10.0.0.1 #blocked")},
      {"   # x", otherLine(HostsEntry::COMMENT_LINE, "   # x")},
      {"#127.0.0.1 a", otherLine(HostsEntry::COMMENT_LINE, "#127.0.0.1 a")},
      {"\t ", otherLine(HostsEntry::EMPTY_LINE, "\t ")},
      {"", otherLine(HostsEntry::EMPTY_LINE, "")},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(row.expected, HostsFile::parseLine(row.line, false));
    // Only the file's first line may carry a byte-order mark, and it changes nothing else.
    EXPECT_EQ(row.expected, HostsFile::parseLine(row.line, true));
    HostsEntry marked = row.expected;
    marked.text = bom + row.line;
    EXPECT_EQ(marked, HostsFile::parseLine(marked.text, true));
  }
  // Elsewhere the mark is part of the address, as any other byte would be.
  EXPECT_EQ(hostLine(std::string(bom) + "127.0.0.1", "a", std::string(bom) + "127.0.0.1 a"),
            HostsFile::parseLine(std::string(bom) + "127.0.0.1 a", false));
}

TEST(HostsLine, LineBreaksBecomeLineFeeds) {
  const std::pair<std::string, std::string> cases[] = {
      {"a\r\nb\rc\nd", "a\nb\nc\nd"}, {"\r\r\n\n\r", "\n\n\n\n"}, {"\n\r", "\n\n"},
      {"no break", "no break"},       {"", ""},
  };
  for (auto [content, expected] : cases) {
    SCOPED_TRACE(testing::PrintToString(content));
    HostsFile::normaliseLineBreaks(content);
    EXPECT_EQ(expected, content);
  }
}

TEST_F(HostsFileTest, MixedLineBreaksGiveTheSameLines) {
  const std::vector<std::string> lines = {"127.0.0.1 localhost", "", "# c", "10.0.0.1 a", "   "};
  for (const char* content : {"127.0.0.1 localhost\r\n\r# c\n10.0.0.1 a\r\n   \r",
                              "127.0.0.1 localhost\n\n# c\n10.0.0.1 a\n   ",
                              "127.0.0.1 localhost\r\r\n# c\r10.0.0.1 a\r\n   \n"}) {
    SCOPED_TRACE(testing::PrintToString(content));
    load(content);
    EXPECT_EQ(lines, texts());
    EXPECT_EQ(std::string::npos, hosts.getContent().find('\r'));
  }
}

TEST_F(HostsFileTest, EmptyAndMissingFilesGiveNothing) {
  load("127.0.0.1 a\n127.0.0.1 a\n");
  ASSERT_EQ(1u, hosts.getDuplicates().size());
  for (bool present : {true, false}) {
    SCOPED_TRACE(present ? "empty" : "missing");
    std::filesystem::remove(hostsPath());
    if (present) writeFile(hostsPath(), "");
    hosts.load(loader, exists, factory);
    EXPECT_EQ("", hosts.getContent());
    EXPECT_TRUE(hosts.getEntries().empty());
    EXPECT_TRUE(hosts.getDuplicates().empty());
    EXPECT_TRUE(hosts.getHostMap().empty());
  }
}

TEST_F(HostsFileTest, SavingTheLoadedEntriesWritesTheSameLinesWithCrLf) {
  load(std::string(bom) + "127.0.0.1 localhost\n   \n# comment\r\n\n10.0.0.1\ta  b\rlast");
  hosts.save(hosts.getEntries(), saver, factory);
  EXPECT_EQ(std::string(bom) + "127.0.0.1 localhost\r\n   \r\n# comment\r\n\r\n10.0.0.1\ta  b\r\nlast\r\n",
            readFile(hostsPath()));
  // Saving changes the file, not the object.
  EXPECT_EQ(6u, hosts.getEntries().size());
  hosts.save({}, saver, factory);
  EXPECT_EQ("", readFile(hostsPath()));
}

TEST_F(HostsFileTest, SaveCreatesAMissingFile) {
  hosts.load(loader, exists, factory);
  hosts.save({hostLine("127.0.0.1", "a", "127.0.0.1       a")}, saver, factory);
  EXPECT_EQ("127.0.0.1       a\r\n", readFile(hostsPath()));
}

}  // namespace
