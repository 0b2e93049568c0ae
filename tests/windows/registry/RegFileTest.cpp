// ".reg" files: the three encodings and two versions read alike, bad input is refused
// with its line, and an export imported into an empty store exports the same again.
#include <gtest/gtest.h>

#include "support/TempDirectory.h"
#include "support/TempRegistry.h"
#include "windows/registry/RegFileException.h"
#include "windows/registry/RegFileFormatter.h"
#include "windows/registry/RegFileParser.h"
#include "windows/registry/RegistryExceptions.h"
#include "windows/registry/RegistryTree.h"
#include "windows/registry/Thrown.h"
#include "windows/registry/Utf16.h"

namespace {

using namespace windows::registry;
using registry_test::thrown;
using registry_test::typeOf;
using testing_support::readFile;

// Reads a fixture from the test data directory named by the VESTREL_TEST_DATA macro.
std::string fixture(const std::string& name) {
  return readFile(VESTREL_TEST_DATA "/registry/" + name);
}

// Converts UTF-8 to UTF-16LE and puts the byte-order mark FF FE in front, the form the formatter
// writes and the parser accepts.
std::string inUtf16(const std::string& text) { return "\xff\xfe" + *utf8ToUtf16le(text); }

// First line of a version 5.00 file, with the "\r\n" line end that the formatter writes.
const std::string header = "Windows Registry Editor Version 5.00\r\n";

RegistryValue value(const std::string& name, DWORD type, const std::string& data) {
  return RegistryValue{name, type, data};
}

// "\\k\\k..." for count levels.
std::string deepPath(int count) {
  std::string path;
  for (int i = 0; i < count; ++i) path += "\\k";
  return path;
}

// count zero bytes as a comma list, 3 * count - 1 characters long: hexBytes(3) is "00,00,00", and
// hexBytes(0) is empty.
std::string hexBytes(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += i ? ",00" : "00";
  return text;
}

TEST(RegFile, ExportImportedIntoAnEmptyStoreExportsTheSame) {
  const std::string canonical = fixture("roundtrip.reg");
  std::string first;
  {
    // This registry ends with the block, so the second one below starts from an empty store.
    testing_support::TempRegistry registry;
    registry.import("roundtrip.reg");
    first = formatRegFile(readRegistryTree(HKEY_CURRENT_USER, "Software\\VestrelTest\\RoundTrip"));
  }
  // The export is exactly what the system's editor writes, the fixture in UTF-16LE.
  EXPECT_EQ(inUtf16(canonical), first);
  testing_support::TempRegistry empty;
  // The export is parsed and applied to the empty store, and a second export must then match the
  // first byte for byte.
  applyRegFile(parseRegFile(first));
  EXPECT_EQ(first,
            formatRegFile(readRegistryTree(HKEY_CURRENT_USER, "Software\\VestrelTest\\RoundTrip")));
}

TEST(RegFile, EncodingsReadAlike) {
  // The same content is given as plain UTF-8, as UTF-8 with the EF BB BF mark and as UTF-16LE, and
  // all three must give equal keys.
  const std::string text = fixture("reader.reg");
  const RegFile utf8 = parseRegFile(text);
  ASSERT_EQ(5u, utf8.keys.size());
  EXPECT_EQ(utf8.keys, parseRegFile("\xef\xbb\xbf" + text).keys);
  EXPECT_EQ(utf8.keys, parseRegFile(inUtf16(text)).keys);

  const RegFileKey& reader = utf8.keys[0];
  EXPECT_EQ(HKEY_CURRENT_USER, reader.root);
  EXPECT_EQ("Software\\VestrelTest\\Reader", reader.path);
  // line is the line of the key's header in the file.
  EXPECT_EQ(6u, reader.line);
  // String data keeps its ending NUL: "default" has 7 characters and 8 bytes.
  EXPECT_EQ(value("", REG_SZ, std::string("default", 8)), reader.values[0].value);
  EXPECT_EQ(value("Quoted", REG_SZ, std::string("say \"hi\" to C:\\Windows", 23)),
            reader.values[3].value);
  EXPECT_EQ(value("Expand", REG_EXPAND_SZ, std::string("%SystemRoot%\\System32\\drivers\\etc", 34)),
            reader.values[4].value);
  // This entry's data is just the three bytes, with no ending NUL.
  EXPECT_EQ(value("Unterminated", REG_SZ, "abc"), reader.values[7].value);
  // dword data is stored as four little-endian bytes.
  EXPECT_EQ(value("Number", REG_DWORD, std::string("\x2a\0\0\0", 4)), reader.values[8].value);
}

TEST(RegFile, Regedit4KeepsStringBytesAsTheyAre) {
  const RegFile file = parseRegFile(fixture("regedit4.reg"));
  ASSERT_EQ(2u, file.keys.size());
  // "%SystemRoot%\System32" is 21 bytes, and the NUL makes 22; the REGEDIT4 form keeps the bytes
  // as they are.
  EXPECT_EQ(value("Expand", REG_EXPAND_SZ, std::string("%SystemRoot%\\System32", 22)),
            file.keys[0].values[1].value);
  // Each string ends in a NUL and one more NUL ends the list: 6 + 7 + 1 = 14 bytes.
  EXPECT_EQ(value("Multi", REG_MULTI_SZ, std::string("first\0second\0\0", 14)),
            file.keys[0].values[2].value);
  // A "[-...]" entry is read as a key to remove, with the path stored without the '-'.
  EXPECT_TRUE(file.keys[1].remove);
  EXPECT_EQ("Software\\VestrelTest\\Gone", file.keys[1].path);
}

TEST(RegFile, LenientWhereTheEditorsDiffer) {
  // The input mixes the forms the editors differ on: a lower-case root, spaces around the key
  // line, a trailing backslash, spaces around '=', upper-case HEX, a trailing comma, a continued
  // line, a removed value, a default value and the short HKU root.
  const RegFile file = parseRegFile(
      "REGEDIT4\n\n; comment\n  [hkcu\\Software\\x\\]  \n"
      "\"a\" = dword:1\n"
      "\"b\"=HEX:0A,0b,\n"
      "\"c\"=hex:01,\\\n"
      "   02\n"
      "\"d\"=-\n"
      "@=\"\"\n"
      "[HKU\\.DEFAULT]\n");
  ASSERT_EQ(2u, file.keys.size());
  // The trailing backslash is dropped from the path.
  EXPECT_EQ("Software\\x", file.keys[0].path);
  // dword:1 becomes four little-endian bytes, "-" becomes a REG_NONE value with the remove flag,
  // and @="" becomes the default value holding a single NUL.
  const std::vector<RegFileValue> expected = {
      {value("a", REG_DWORD, std::string("\1\0\0\0", 4)), false},
      {value("b", REG_BINARY, "\x0a\x0b"), false},
      {value("c", REG_BINARY, "\x01\x02"), false},
      {value("d", REG_NONE, ""), true},
      {value("", REG_SZ, std::string("\0", 1)), false},
  };
  EXPECT_EQ(expected, file.keys[0].values);
  EXPECT_EQ(HKEY_USERS, file.keys[1].root);
}

TEST(RegFile, BadInputIsRefusedWithItsLine) {
  struct Case {
    std::string text;
    std::string message;
  };
  const std::string key = "[HKEY_CURRENT_USER\\x]\r\n";
  const std::string prefix = "Error in the registry file, line ";
  // The size rows lie one past each limit: a 256-character key name (shown cut to 40 characters
  // and "..."), 513 levels, a 16384-character value name and (1 << 20) + 1 = 1048577 bytes of
  // data.
  const Case cases[] = {
      {"", "1: the first line must be \"Windows Registry Editor Version 5.00\" or \"REGEDIT4\"."},
      {"REGEDIT5\r\n",
       "1: the first line must be \"Windows Registry Editor Version 5.00\" or "
       "\"REGEDIT4\"."},
      {header + "\"v\"=\"x\"\r\n", "2: a value comes before any key."},
      {header + "[HKEY_NOWHERE\\x]\r\n", "2: not a key name with a known root: HKEY_NOWHERE\\x"},
      {header + "[HKCU\\\\x]\r\n", "2: not a key name with a known root: HKCU\\\\x"},
      {header + "[HKCU\\x\r\n", "2: a key line must end with ']'."},
      {header + key + "\"v\"=dword:123456789\r\n",
       "3: a dword needs 1 to 8 hexadecimal digits: dword:123456789"},
      {header + key + "\"v\"=hex:01,zz\r\n",
       "3: expected bytes as two hexadecimal digits between commas, found: zz"},
      {header + key + "\"v\"=hex:01,,02\r\n",
       "3: expected bytes as two hexadecimal digits between commas, found: "},
      {header + key + "\"v\"=hex(x):01\r\n",
       "3: hex( must hold a type of 1 to 8 hexadecimal digits."},
      {header + key + "\"v\"=hex:01,\\", "3: the last line ends with '\\'."},
      {header + key + "\"v\"=hex(1):41\r\n", "3: the string's bytes are not well-formed UTF-16LE."},
      {header + key + "\"v\"=\"open\r\n", "3: a quoted text has no closing quote."},
      {header + key + "\"v\"=\"a\\n\"\r\n",
       "3: in quoted text only \\\\ and \\\" may follow a backslash."},
      {header + key + "\"v\"=\"x\" y\r\n", "3: text after the closing quote."},
      {header + key + "\"v\" \"x\"\r\n", "3: expected '=' after the value name."},
      {header + key + "\"v\"=word:1\r\n", "3: unknown value data: word:1"},
      {header + key + "garbage\r\n", "3: expected a [key], a value or a comment, found: garbage"},
      {header + "[-HKCU\\x]\r\n\"v\"=\"x\"\r\n", "3: a value under a key that is deleted."},
      {header + std::string("[HKCU\\a\0b]\r\n", 12), "2: a key name holds a NUL."},
      {header + key + std::string("\"a\0b\"=\"x\"\r\n", 11), "3: a value name holds a NUL."},
      {header + key + "\r\n\"v\"=\"\xe9\"\r\n",
       "4: the text is neither UTF-16LE with a byte-order mark nor UTF-8."},
      {"\xfe\xff", "1: UTF-16 big-endian files are not supported; save it as UTF-16LE or UTF-8."},
      {std::string("\xff\xfe\x00\xd8", 4),
       "1: the file starts as UTF-16LE text but is not well-formed UTF-16LE."},
      // What the registry would refuse is refused while reading, with its line.
      {header + key + "[-HKEY_CURRENT_USER]\r\n", "3: a root key cannot be deleted."},
      {header + "[-HKLM\\]\r\n", "2: a root key cannot be deleted."},
      {header + "[HKEY_PERFORMANCE_DATA\\x]\r\n",
       "2: the registry holds no keys under HKEY_PERFORMANCE_DATA."},
      {header + "[HKCU\\" + std::string(256, 'n') + "]\r\n",
       "2: a key name is longer than 255 characters: " + std::string(40, 'n') + "..."},
      {header + "[HKCU" + deepPath(513) + "]\r\n",
       "2: the key lies 513 levels deep; the registry allows 512."},
      {header + key + "\"" + std::string(16384, 'v') + "\"=\"x\"\r\n",
       "3: a value name is longer than 16383 characters."},
      {header + key + "\"v\"=hex:" + hexBytes((1 << 20) + 1) + "\r\n",
       "3: the value's data is 1048577 bytes; the registry allows 1048576."},
      {header + key + "\"a\\x\"=\"x\"\r\n",
       "3: in a quoted name only \\\\, \\\", \\r and \\n may follow a backslash."},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.text);
    const auto result = thrown([&] { parseRegFile(row.text); });
    EXPECT_EQ(typeOf<RegFileException>(), result.type);
    EXPECT_EQ(prefix + row.message, result.message);
  }
}

// "NoZero" lacks the ending NUL and "TwoZeros" holds a NUL inside, so quotes cannot hold either
// and both are written as hex(1) with the UTF-16LE bytes of each character; a one-byte dword
// becomes hex(4), and a removed value becomes "-".
TEST(RegFile, WritesHexWhereQuotesCannotHoldTheData) {
  RegFile file;
  // A RegFileKey is built from root, path, remove flag, values and line, in that order.
  file.keys.push_back(RegFileKey{HKEY_LOCAL_MACHINE, "A", false, {}, 0});
  file.keys[0].values = {
      {value("NoZero", REG_SZ, "ab"), false},
      {value("TwoZeros", REG_SZ, std::string("a\0b\0", 4)), false},
      {value("Short", REG_DWORD, "\x01"), false},
      {value("Gone", REG_SZ, ""), true},
  };
  // The output is UTF-16LE with its mark: the header, a blank line, the key line, one line per
  // value and a blank line after the key.
  EXPECT_EQ(inUtf16(header + "\r\n[HKEY_LOCAL_MACHINE\\A]\r\n"
                             "\"NoZero\"=hex(1):61,00,62,00\r\n"
                             "\"TwoZeros\"=hex(1):61,00,00,00,62,00,00,00\r\n"
                             "\"Short\"=hex(4):01\r\n"
                             "\"Gone\"=-\r\n\r\n"),
            formatRegFile(file));
}

// Each row holds something the text form cannot carry back, a line break in a key name or bytes
// that are not UTF-8 in a key name, value name or string data, and the message names the full key
// or value.
TEST(RegFile, RefusesToWriteWhatItCouldNotReadBack) {
  struct Case {
    RegFileKey key;
    std::string message;
  };
  const Case cases[] = {
      {RegFileKey{HKEY_CURRENT_USER, "a\nb", false, {}, 0},
       "The key name cannot be written in a registry file, it holds a line break: "
       "HKEY_CURRENT_USER\\a\nb"},
      {RegFileKey{HKEY_CURRENT_USER, "\xff", false, {}, 0},
       "The registry file cannot hold text that is not UTF-8, as in: HKEY_CURRENT_USER\\\xff"},
      {RegFileKey{HKEY_CURRENT_USER, "k", false, {{value("\xff", REG_SZ, ""), false}}, 0},
       "The registry file cannot hold text that is not UTF-8, as in: HKEY_CURRENT_USER\\k\\\xff"},
      {RegFileKey{HKEY_CURRENT_USER, "k", false, {{value("v", REG_EXPAND_SZ, "\xff"), false}}, 0},
       "The registry file cannot hold string data that is not UTF-8, as in: "
       "HKEY_CURRENT_USER\\k\\v"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.message);
    RegFile file;
    file.keys.push_back(row.key);
    const auto result = thrown([&] { formatRegFile(file); });
    EXPECT_EQ(typeOf<RegFileException>(), result.type);
    EXPECT_EQ(row.message, result.message);
  }
}

// Removing a value ("NeverThere") and a key ("Nowhere") that do not exist goes through without an
// exception.
TEST(RegistryTree, AppliesDeletionsAndDeletesWholeTrees) {
  testing_support::TempRegistry registry;
  registry.import("reader.reg");
  applyRegFile(parseRegFile(header + "[HKEY_CURRENT_USER\\Software\\VestrelTest\\Reader]\r\n"
                                     "\"String\"=-\r\n\"NeverThere\"=-\r\n"
                                     "[-HKEY_CURRENT_USER\\Software\\VestrelTest\\Nowhere]\r\n"));
  RegFile tree = readRegistryTree(HKEY_CURRENT_USER, "Software\\VestrelTest\\Reader");
  ASSERT_EQ(4u, tree.keys.size());
  EXPECT_EQ(11u, tree.keys[0].values.size());
  EXPECT_EQ("Software\\VestrelTest\\Reader\\Alpha", tree.keys[1].path);

  // Deleting VestrelTest removes its whole subtree, while its parent Software stays.
  applyRegFile(parseRegFile(header + "[-HKEY_CURRENT_USER\\Software\\VestrelTest]\r\n"));
  EXPECT_THROW(readRegistryTree(HKEY_CURRENT_USER, "Software\\VestrelTest"),
               RegistryKeyNotFoundException);
  EXPECT_NO_THROW(readRegistryTree(HKEY_CURRENT_USER, "Software"));
  // Deleting a key that is already gone throws, unlike a "[-...]" entry applied from a file.
  EXPECT_THROW(deleteRegistryTree(HKEY_CURRENT_USER, "Software\\VestrelTest"),
               RegistryKeyNotFoundException);
}

}  // namespace

// Whatever names and data the store holds, the export imports back the same.
TEST(RegFile, ExportOfAnyNameAndValueImportsTheSame) {
  testing_support::TempRegistry registry;
  std::string binary;
  // Each byte from 1 to 255 appears once.
  for (int c = 1; c < 256; ++c) binary += static_cast<char>(c);
  RegFile file;
  // The key and value names hold quotes, brackets, line breaks, carriage returns, backslashes and
  // '=', so each escape the formatter writes is exercised.
  file.keys.push_back(RegFileKey{HKEY_CURRENT_USER, "Software\\Names \"q\" [x]", false, {}, 0});
  file.keys[0].values = {
      {value("line\nbreak", REG_SZ, std::string("a\0", 2)), false},
      {value("cr\rand\r\n", REG_DWORD, "\x01\x02\x03\x04"), false},
      {value("quote\"d", REG_SZ, std::string("say \"hi\"\0", 9)), false},
      {value("back\\slash\\", REG_SZ, std::string("C:\\dir\\\0", 8)), false},
      {value("\\r and \\n", REG_EXPAND_SZ, std::string("a\r\nb\0", 5)), false},
      {value("\\", REG_BINARY, binary), false},
      {value("", REG_MULTI_SZ, std::string("a\0b\0\0", 5)), false},
      {value("=\"]", REG_NONE, ""), false},
  };
  applyRegFile(file);
  const RegFile stored = readRegistryTree(HKEY_CURRENT_USER, file.keys[0].path);
  // This first checks that the store keeps every value as given, so any later difference comes
  // from export or import.
  ASSERT_EQ(file.keys[0].values, stored.keys.at(0).values);
  const std::string exported = formatRegFile(stored);
  // The key is deleted before the import, so the comparison sees only what the import made.
  deleteRegistryTree(HKEY_CURRENT_USER, file.keys[0].path);
  applyRegFile(parseRegFile(exported));
  EXPECT_EQ(stored.keys, readRegistryTree(HKEY_CURRENT_USER, file.keys[0].path).keys);
}

// An entry the registry would refuse stops the whole file before anything is applied.
TEST(RegistryTree, RefusedEntryChangesNothing) {
  testing_support::TempRegistry registry;
  const std::vector<RegFileKey> refused = {
      RegFileKey{HKEY_CURRENT_USER, "", true, {}, 7},
      RegFileKey{HKEY_CURRENT_USER, "Software" + deepPath(512), false, {}, 0},
      RegFileKey{HKEY_CURRENT_USER, "x", false, {{value("v", REG_BINARY, hexBytes(1 << 19)), false}}, 0},
  };
  // Only the root deletion cites a line; the other two are reported as the whole file failing to
  // apply.
  const std::string messages[] = {
      "Error in the registry file, line 7: a root key cannot be deleted.",
      "The registry file cannot be applied: the key lies 513 levels deep; the registry allows 512.",
      "The registry file cannot be applied: the value's data is 1572863 bytes; the registry "
      "allows 1048576.",
  };
  for (std::size_t i = 0; i < refused.size(); ++i) {
    SCOPED_TRACE(messages[i]);
    RegFile file;
    file.keys.push_back(RegFileKey{HKEY_CURRENT_USER, "Software\\First", false, {}, 0});
    file.keys.push_back(refused[i]);
    const auto result = thrown([&] { applyRegFile(file); });
    EXPECT_EQ(typeOf<RegFileException>(), result.type);
    EXPECT_EQ(messages[i], result.message);
    // "Software\First" is still missing after each failure, so nothing was applied, not even the
    // key before the refused one.
    EXPECT_THROW(readRegistryTree(HKEY_CURRENT_USER, "Software\\First"),
                 RegistryKeyNotFoundException);
  }
  EXPECT_NO_THROW(readRegistryTree(HKEY_CURRENT_USER, "Software\\Microsoft"));
}

// The deepest tree the registry allows is read and deleted without recursion.
TEST(RegistryTree, DeepestTreeIsWalkedAndDeleted) {
  testing_support::TempRegistry registry;
  // Software plus 511 levels of "k" gives 512 levels, the deepest allowed.
  const std::string path = "Software" + deepPath(511);
  RegFile file;
  file.keys.push_back(RegFileKey{HKEY_CURRENT_USER, path, false, {{value("v", REG_DWORD, "1234"), false}}, 0});
  // A sibling next to the top of the chain checks that keys after a deep branch are still listed.
  file.keys.push_back(RegFileKey{HKEY_CURRENT_USER, "Software\\k\\side", false, {}, 0});
  applyRegFile(file);
  const RegFile tree = readRegistryTree(HKEY_CURRENT_USER, "Software\\k");
  // The tree read from "Software\k" holds the 511 keys of the chain, one for each count of "k"
  // parts from 1 to 511, plus "side": 512 keys.
  ASSERT_EQ(512u, tree.keys.size());
  EXPECT_EQ("Software\\k\\k", tree.keys[1].path) << "a key before its subkeys, in order";
  EXPECT_EQ("Software\\k\\side", tree.keys.back().path);
  // Index 510 is the end of the chain, with 511 "k" parts, because keys come in depth order down
  // the chain.
  EXPECT_EQ(path, tree.keys[510].path);
  EXPECT_EQ("1234", tree.keys[510].values.at(0).value.data);
  // Deleting the whole chain must leave Software itself in place.
  deleteRegistryTree(HKEY_CURRENT_USER, "Software\\k");
  EXPECT_THROW(readRegistryTree(HKEY_CURRENT_USER, "Software\\k"), RegistryKeyNotFoundException);
  EXPECT_NO_THROW(readRegistryTree(HKEY_CURRENT_USER, "Software"));
}
