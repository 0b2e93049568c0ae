// The HOSTS file: line kinds, line breaks, repeated hosts, writing back, and its location.
#include <gtest/gtest.h>

#include <boost/regex.hpp>
#include <cstdio>
#include <filesystem>
#include <random>

#include "io/file/FileExceptions.h"
#include "io/file/FileOperations.h"
#include "platform/NativePath.h"
#include "support/HostsLocation.h"
#include "support/TempRegistry.h"
#include "windows/file/HostsFile.h"
#include "windows/registry/RegistryExceptions.h"
#include "windows/registry/RegistryFactoryImpl.h"

namespace windows::file {
// Failures name the fields rather than bytes.
void PrintTo(const HostsEntry& entry, std::ostream* out) {
  *out << "{kind " << entry.kind << ", host " << testing::PrintToString(entry.host) << ", address "
       << testing::PrintToString(entry.address) << ", text " << testing::PrintToString(entry.text.substr(0, 80))
       << "}";
}
}  // namespace windows::file

namespace {

using testing_support::readFile;
using testing_support::writeFile;
using windows::file::HostsEntry;
using windows::file::HostsFile;

// UTF-8 byte-order mark.
constexpr char bom[] = "\xEF\xBB\xBF";

// Takes address before host, while HostsEntry stores the host first.
HostsEntry hostLine(const std::string& address, const std::string& host, const std::string& text) {
  return {HostsEntry::HOST_LINE, host, address, text};
}

// Lines other than host lines carry an empty host and address.
HostsEntry otherLine(HostsEntry::Kind kind, const std::string& text) { return {kind, "", "", text}; }

// A fresh store whose HOSTS folder is the test's temporary directory.
class HostsFileTest : public testing::Test {
 protected:
  // Points the stored HOSTS directory at the temporary one, so hostsPath() names the file that
  // load and save use.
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
  // The first field is the address and the next is the host. A '#' ends the host, and only the
  // first host on a line is kept. A line with no host after the address is unparsed, and a first
  // non-blank '#' makes a comment.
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
    // The second argument marks the file's first line.
    EXPECT_EQ(row.expected, HostsFile::parseLine(row.line, false));
    // Only the file's first line may carry a byte-order mark, and it changes nothing else.
    EXPECT_EQ(row.expected, HostsFile::parseLine(row.line, true));
    HostsEntry marked = row.expected;
    marked.text = bom + row.line;
    // With the mark prepended, only text changes; the host and address stay as they were.
    EXPECT_EQ(marked, HostsFile::parseLine(marked.text, true));
  }
  // Elsewhere the mark is part of the address, as any other byte would be.
  EXPECT_EQ(hostLine(std::string(bom) + "127.0.0.1", "a", std::string(bom) + "127.0.0.1 a"),
            HostsFile::parseLine(std::string(bom) + "127.0.0.1 a", false));
}

// The line search starts past fields that cannot begin a match; that must change no result.
TEST(HostsLine, SameResultAsSearchingTheWholeLine) {
  // The reference pattern: the address is the shortest run without space or tab, and the host is a
  // run without space, tab or '#'. Because \s also matches \v and \f, the alphabet includes them.
  const boost::regex pattern(R"(\s*([^ \t]+?)\s+([^ \t#]+)\s*)");
  // Space appears twice, so it is drawn twice as often.
  const char alphabet[] = {'a', 'b', '1', '.', ':', '#', ' ', ' ', '\t', '\v', '\f'};
  // A fixed seed makes every run test the same lines.
  std::mt19937 random(20261212);
  for (int i = 0; i < 20000; ++i) {
    // Lengths from 0 to 13.
    std::string line(random() % 14, ' ');
    for (char& c : line) c = alphabet[random() % sizeof alphabet];
    HostsEntry expected = otherLine(HostsEntry::UNPARSED_LINE, line);
    boost::smatch match;
    // Only spaces and tabs count as blank here, so a line of just \v is not empty.
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) {
      expected.kind = HostsEntry::EMPTY_LINE;
    } else if (line[first] == '#') {
      expected.kind = HostsEntry::COMMENT_LINE;
    } else if (boost::regex_search(line, match, pattern)) {
      expected = hostLine(match[1], match[2], line);
    }
    // ASSERT stops at the first mismatch and prints the offending line.
    ASSERT_EQ(expected, HostsFile::parseLine(line, false)) << testing::PrintToString(line);
  }
}

TEST(HostsLine, LongFieldsParseInOnePass) {
  const std::string longField(1000000, 'a');
  // One field and no host, so the line is unparsed.
  EXPECT_EQ(otherLine(HostsEntry::UNPARSED_LINE, longField), HostsFile::parseLine(longField, false));
  // A host cannot begin with '#', and "#x" has nothing after it, so no address and host pair
  // exists.
  EXPECT_EQ(otherLine(HostsEntry::UNPARSED_LINE, longField + " #x"), HostsFile::parseLine(longField + " #x", false));
  // A lone "#" is a field like any other.
  EXPECT_EQ(hostLine("#", "x", longField + " # x"), HostsFile::parseLine(longField + " # x", false));
  EXPECT_EQ(hostLine("#x", "b", longField + " #x b"), HostsFile::parseLine(longField + " #x b", false));
  EXPECT_EQ(hostLine(longField, "b", longField + "\tb"), HostsFile::parseLine(longField + "\tb", false));
  EXPECT_EQ(hostLine("1.2.3.4", longField, "1.2.3.4 " + longField),
            HostsFile::parseLine("1.2.3.4 " + longField, false));
}

TEST(HostsLine, LineBreaksBecomeLineFeeds) {
  const std::pair<std::string, std::string> cases[] = {
      {"a\r\nb\rc\nd", "a\nb\nc\nd"}, {"\r\r\n\n\r", "\n\n\n\n"}, {"\n\r", "\n\n"},
      {"no break", "no break"},       {"", ""},
  };
  // Bound by copy because normaliseLineBreaks edits the string in place and cases is const.
  for (auto [content, expected] : cases) {
    SCOPED_TRACE(testing::PrintToString(content));
    // CRLF becomes one LF and a lone CR becomes LF. For example, "\r\r\n\n\r" is CR, CRLF, LF, CR,
    // which gives four LFs.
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
    // A final line break adds no empty entry, whichever form the break takes.
    EXPECT_EQ(lines, texts());
    // The stored content holds the normalised text, not the file's bytes.
    EXPECT_EQ(std::string::npos, hosts.getContent().find('\r'));
  }
}

TEST_F(HostsFileTest, EmptyAndMissingFilesGiveNothing) {
  // A duplicate is found first, so the checks below show that a reload clears it.
  load("127.0.0.1 a\n127.0.0.1 a\n");
  ASSERT_EQ(1u, hosts.getDuplicates().size());
  for (bool present : {true, false}) {
    SCOPED_TRACE(present ? "empty" : "missing");
    // Each round starts without the file; the empty case then writes zero bytes.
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
  // Every entry's text is written followed by CRLF, the last one too. The mark survives because it
  // is part of the first entry's text.
  EXPECT_EQ(std::string(bom) + "127.0.0.1 localhost\r\n   \r\n# comment\r\n\r\n10.0.0.1\ta  b\r\nlast\r\n",
            readFile(hostsPath()));
  // Saving changes the file, not the object.
  EXPECT_EQ(6u, hosts.getEntries().size());
  hosts.save({}, saver, factory);
  // An empty list writes an empty file.
  EXPECT_EQ("", readFile(hostsPath()));
}

TEST_F(HostsFileTest, SaveCreatesAMissingFile) {
  // No file exists at this point, so the load finds nothing and save must create it.
  hosts.load(loader, exists, factory);
  hosts.save({hostLine("127.0.0.1", "a", "127.0.0.1       a")}, saver, factory);
  // The text is written verbatim, keeping its run of spaces.
  EXPECT_EQ("127.0.0.1       a\r\n", readFile(hostsPath()));
}

TEST_F(HostsFileTest, RepeatedHostsWithinOneAddressFamily) {
  load("127.0.0.1 a\n::1 a\n10.0.0.1 a\nfe80::1%lo0 a\n127.0.0.1 b\n# 127.0.0.1 b\n127.0.0.1 b x\n");
  const std::vector<HostsEntry> expected = {hostLine("10.0.0.1", "a", "10.0.0.1 a"),
                                            hostLine("fe80::1%lo0", "a", "fe80::1%lo0 a"),
                                            hostLine("127.0.0.1", "b", "127.0.0.1 b x")};
  EXPECT_EQ(expected, hosts.getDuplicates());
  EXPECT_EQ(2u, hosts.getHostMap().size());
  // The map returns the first entry for each host.
  EXPECT_EQ(hosts.getEntries()[0], hosts.getHostMap().find("a"));
  EXPECT_EQ(hosts.getEntries()[4], hosts.getHostMap().find("b"));
  // Lookup is case-sensitive.
  EXPECT_EQ(std::nullopt, hosts.getHostMap().find("A"));
  // Only the first host on a line is indexed, so x is absent.
  EXPECT_EQ(std::nullopt, hosts.getHostMap().find("x"));
}

TEST_F(HostsFileTest, ALoadEmptiesWhatTheLastOneFound) {
  load("127.0.0.1 a\n127.0.0.1 a\n");
  load("127.0.0.1 b\n");
  // Content, entries, duplicates and the map all come from the newest load only.
  EXPECT_EQ("127.0.0.1 b\n", hosts.getContent());
  EXPECT_EQ(std::vector<std::string>{"127.0.0.1 b"}, texts());
  EXPECT_TRUE(hosts.getDuplicates().empty());
  EXPECT_TRUE(hosts.getHostMap().find("b"));
  EXPECT_FALSE(hosts.getHostMap().find("a"));
}

// Where the registry says, or the system directory's DRIVERS\ETC when it does not.
class HostsLocationTest : public testing::Test {
 protected:
  // With the variable unset, %SystemRoot% is expected to expand to C:\Windows, whatever the
  // environment holds.
  void SetUp() override { ::unsetenv("SystemRoot"); }

  // Writes DataBasePath with any type and bytes directly through the API. The Parameters key must
  // already exist.
  static void setRaw(DWORD type, const std::string& data) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, parameters, 0, KEY_SET_VALUE, &key));
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "DataBasePath", 0, type,
                                            reinterpret_cast<const BYTE*>(data.data()),
                                            static_cast<DWORD>(data.size())));
    RegCloseKey(key);
  }
  static void deleteValue() {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, parameters, 0, KEY_SET_VALUE, &key));
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteValueA(key, "DataBasePath"));
    RegCloseKey(key);
  }

  static constexpr char parameters[] = "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters";
  // The fallback path uses upper-case DRIVERS\ETC, unlike the value in a new store.
  static constexpr char defaultPath[] = "C:\\Windows\\System32\\DRIVERS\\ETC\\HOSTS";
  testing_support::TempRegistry registry;
  windows::registry::RegistryFactoryImpl factory;
};

TEST_F(HostsLocationTest, FromTheRegistryOrTheDefault) {
  // A new store holds a Windows machine's value.
  EXPECT_EQ("C:\\Windows\\System32\\drivers\\etc\\HOSTS", HostsFile::getHostsFilePath(factory));
  testing_support::setHostsDirectory("/srv/hosts");
  // The stored directory is used verbatim, slashes included, with "\HOSTS" appended.
  EXPECT_EQ("/srv/hosts\\HOSTS", HostsFile::getHostsFilePath(factory));
  // Stored as an expandable value, so %SystemRoot% is expanded.
  testing_support::setHostsDirectory("%SystemRoot%\\etc", true);
  EXPECT_EQ("C:\\Windows\\etc\\HOSTS", HostsFile::getHostsFilePath(factory));

  EXPECT_EQ("C:\\Windows\\System32\\DRIVERS\\ETC", HostsFile::getDefaultHostsDirectory());
  deleteValue();
  // A missing value falls back to the default.
  EXPECT_EQ(defaultPath, HostsFile::getHostsFilePath(factory));
  HKEY tcpip = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Tcpip",
                                         0, KEY_READ, &tcpip));
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyA(tcpip, "Parameters"));
  RegCloseKey(tcpip);
  // A missing Parameters key also falls back to the default.
  EXPECT_EQ(defaultPath, HostsFile::getHostsFilePath(factory));
}

TEST_F(HostsLocationTest, OtherRegistryFailuresPassOn) {
  // A binary value is rejected by type, not read.
  setRaw(REG_BINARY, "/etc");
  EXPECT_THROW(HostsFile::getHostsFilePath(factory), windows::registry::RegistryUnexpectedTypeException);
  setRaw(REG_SZ, std::string(3000, 'x'));
  // Any other registry failure, here an over-long value, propagates instead of falling back.
  EXPECT_THROW(HostsFile::getHostsFilePath(factory), windows::registry::RegistryException);
}

TEST_F(HostsLocationTest, TheStoredAndTheDefaultLocationFindTheSystemsHostsFile) {
  // nativePath must map the Windows-style paths onto /etc/hosts; the test runs only where no
  // upper-case HOSTS exists alongside it.
  if (!std::filesystem::exists("/etc/hosts") || std::filesystem::exists("/etc/HOSTS")) {
    GTEST_SKIP() << "needs /etc/hosts alone";
  }
  EXPECT_EQ("/etc/hosts", platform::nativePath(HostsFile::getHostsFilePath(factory)));
  EXPECT_EQ("/etc/hosts", platform::nativePath(HostsFile::getDefaultHostsDirectory() + "\\HOSTS"));
  // A Windows machine's export, where REG_EXPAND_SZ is UTF-16 in hex.
  std::string hex;
  char byte[8];
  for (char c : std::string("%SystemRoot%\\System32\\drivers\\etc")) {
    // Each ASCII character becomes a low byte followed by 00.
    std::snprintf(byte, sizeof byte, "%02x,00,", static_cast<unsigned char>(c));
    hex += byte;
  }
  // A different value is set first, so a pass shows that the import replaced it.
  setRaw(REG_SZ, "/nowhere");
  writeFile(registry.directory().file("export.reg"),
            "Windows Registry Editor Version 5.00\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters]\r\n"
            "\"DataBasePath\"=hex(2):" + hex + "00,00\r\n");
  registry.import(registry.directory().file("export.reg"));
  EXPECT_EQ("/etc/hosts", platform::nativePath(HostsFile::getHostsFilePath(factory)));
  // A store made before the Windows value still finds it.
  setRaw(REG_EXPAND_SZ, std::string("/etc", 5));
  EXPECT_EQ("/etc/hosts", platform::nativePath(HostsFile::getHostsFilePath(factory)));
}

}  // namespace
