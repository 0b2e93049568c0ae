// Reading values and subkeys through RegistryReaderImpl, on a store seeded from
// tests/data/registry/reader.reg.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "support/TempRegistry.h"
#include "windows/registry/RegistryExceptions.h"
#include "windows/registry/RegistryFactoryImpl.h"
#include "windows/registry/Thrown.h"

namespace {

using namespace windows::registry;
using registry_test::thrown;
using registry_test::typeOf;

// The full key name, root included, that error messages name; the tests append "\\" and a value
// name to it.
const std::string readerKey = "HKEY_CURRENT_USER\\Software\\VestrelTest\\Reader";
// Error messages end with the system's text for the failure, followed by a carriage return and
// line feed.
const std::string accessDenied = "\n\nSystem error message: Access is denied.\r\n";

// Each test gets a fresh temporary store, seeded in SetUp, so values written or keys opened by one
// test never reach another.
class RegistryReaderTest : public testing::Test {
 protected:
  // Importing in every SetUp restores every seeded value before each test. SystemRoot is set to
  // "/windows" so the expanded string value has a known result: the expected "Expand" text starts
  // with exactly that value.
  void SetUp() override {
    registry.import("reader.reg");
    ::setenv("SystemRoot", "/windows", 1);
  }
  // Removing the variable keeps the test's value of SystemRoot out of other tests in the same
  // process.
  void TearDown() override { ::unsetenv("SystemRoot"); }

  // Opens the key with the given access mask and builds a reader on it. _keys keeps every opened
  // key until the fixture ends, so the reference handed to createReader stays valid for the whole
  // test. Opening with a narrower mask is how the failure tests withhold rights.
  std::unique_ptr<RegistryReader> reader(const char* path = "Software\\VestrelTest\\Reader",
                                         REGSAM access = KEY_READ) {
    _keys.push_back(factory.openKey(HKEY_CURRENT_USER, path, access));
    return factory.createReader(*_keys.back());
  }

  testing_support::TempRegistry registry;
  RegistryFactoryImpl factory;

 private:
  // Declared last, so it is destroyed first: every opened key is released before the factory and
  // the temporary store are torn down.
  std::vector<std::unique_ptr<RegistryKey>> _keys;
};

// Covers plain, expandable and multi-string values, the default value (empty name), and name
// matching: "string" finds the seeded "String".
TEST_F(RegistryReaderTest, ReadsStringsOfTheThreeStringTypes) {
  struct Case {
    const char* name;
    std::string text;
  };
  // "Multi" yields only the text before its first terminator. "Unterminated" has no stored
  // terminator, and the reader returns its three characters and nothing beyond them.
  const Case cases[] = {
      {"", "default"},
      {"string", "plain text"},
      {"Empty", ""},
      {"Quoted", "say \"hi\" to C:\\Windows"},
      {"Expand", "/windows\\System32\\drivers\\etc"},
      {"OneChar", "%"},         // too short to expand
      {"Multi", "first"},       // the first string only
      {"Unterminated", "abc"},  // exactly the stored characters
  };
  const auto read = reader();
  for (const Case& row : cases) {
    // Labels any failure with the value name, which is empty for the default value.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.text, read->readString(row.name));
  }
}

// One reader serves both reads, since reading does not change the key.
TEST_F(RegistryReaderTest, ReadsDwordsAndShortBinaries) {
  const auto read = reader();
  EXPECT_EQ(42u, read->readDword("Number"));
  // ShortBinary holds the two bytes 0x34 0x12. Read as a DWORD they fill the low-order bytes in
  // little-endian order and the upper bytes stay zero, which gives 0x1234.
  EXPECT_EQ(0x1234u, read->readDword("ShortBinary"));  // fills the low bytes
}

// Each row names the exception class and the full message, because callers tell failures apart by
// class and show the message as it is.
TEST_F(RegistryReaderTest, FailuresNameTheValueAndTheirCause) {
  struct Case {
    const char* description;
    REGSAM access;
    std::function<void(RegistryReader&)> action;
    std::string type;
    std::string message;
  };
  // KEY_SET_VALUE and KEY_QUERY_VALUE each lack a right the action needs, which gives access
  // denied. An 8-byte binary is too long for a DWORD and gives the generic class with "More data
  // is available". A string is rejected by its type (1) even when empty. A big-endian DWORD (type
  // 5) is rejected as well. Messages are compared character for character, spacing included.
  const Case cases[] = {
      {"missing value", KEY_READ, [](RegistryReader& r) { r.readString("Missing"); },
       typeOf<RegistryValueNotFoundException>(),
       "Error when reading a registry key, the value doesn't exist. Entry: " + readerKey +
           "\\Missing\n\nSystem error message: The system cannot find the file specified.\r\n"},
      {"no right to read", KEY_SET_VALUE, [](RegistryReader& r) { r.readDword("Number"); },
       typeOf<RegistryAccessDeniedException>(),
       "Error when reading a registry key, access is denied. Entry: " + readerKey + "\\Number" +
           accessDenied},
      {"binary longer than a DWORD", KEY_READ, [](RegistryReader& r) { r.readDword("LongBinary"); },
       typeOf<RegistryException>(),
       "Error when reading a registry key. Entry: " + readerKey +
           "\\LongBinary\n\nSystem error message: More data is available.\r\n"},
      {"string as DWORD", KEY_READ, [](RegistryReader& r) { r.readDword("String"); },
       typeOf<RegistryUnexpectedTypeException>(),
       "Unexpected registry type, where REG_DWORD, REG_BINARY or REG_DWORD_LITTLE_ENDIAN  was "
       "expected.\nThe actual type was 1.\nProblem occured with key:" +
           readerKey + "\\String\n"},
      {"short string as DWORD", KEY_READ, [](RegistryReader& r) { r.readDword("Empty"); },
       typeOf<RegistryUnexpectedTypeException>(),
       "Unexpected registry type, where REG_DWORD, REG_BINARY or REG_DWORD_LITTLE_ENDIAN  was "
       "expected.\nThe actual type was 1.\nProblem occured with key:" +
           readerKey + "\\Empty\n"},
      {"big-endian DWORD", KEY_READ, [](RegistryReader& r) { r.readDword("BigEndian"); },
       typeOf<RegistryUnexpectedTypeException>(),
       "Unexpected registry type, where REG_DWORD, REG_BINARY or REG_DWORD_LITTLE_ENDIAN  was "
       "expected.\nThe actual type was 5.\nProblem occured with key:" +
           readerKey + "\\BigEndian\n"},
      {"DWORD as string", KEY_READ, [](RegistryReader& r) { r.readString("Number"); },
       typeOf<RegistryUnexpectedTypeException>(),
       "Unexpected registry type, where REG_SZ, REG_EXPAND_SZ or REG_MULTI_SZ was expected.\nThe "
       "actual type was 4.\nProblem occurred with key:" +
           readerKey + "\\Number\n"},
      {"existence without the right to read", KEY_SET_VALUE,
       [](RegistryReader& r) { r.valueExists("Number"); }, typeOf<RegistryAccessDeniedException>(),
       "Error when reading a registry key, access is denied. Entry: " + readerKey + "\\Number" +
           accessDenied},
      {"subkeys without the right to enumerate", KEY_QUERY_VALUE,
       [](RegistryReader& r) { r.enumerateSubkeys(); }, typeOf<RegistryAccessDeniedException>(),
       "Error when enumerating a registry key using 'RegEnumKey', access is denied. Entry: " +
           readerKey + accessDenied},
      {"values without the right to query", KEY_ENUMERATE_SUB_KEYS,
       [](RegistryReader& r) { r.enumerateValues(); }, typeOf<RegistryException>(),
       "Error when getting the max data length. Using 'RegQueryInfoKey'. Entry: " + readerKey +
           accessDenied},
  };
  // Rows run in one test and share one store, so no row may change the key.
  for (const Case& row : cases) {
    SCOPED_TRACE(row.description);
    // Every row opens its own key with the row's mask; the keys all stay open in _keys until the
    // test ends.
    const auto read = reader("Software\\VestrelTest\\Reader", row.access);
    // thrown catches only exceptions::Exception. A row whose action does not throw records an
    // empty type and the text "no exception", so both checks below fail.
    const auto result = thrown([&] { row.action(*read); });
    EXPECT_EQ(row.type, result.type);
    EXPECT_EQ(row.message, result.message);
  }
}

// A value larger than the reader reads in one go makes readString fail with the generic class
// rather than return a cut-off string.
TEST_F(RegistryReaderTest, StringTooBigForTheBufferIsAReadFailure) {
  HKEY key = nullptr;
  // The value is added through the raw API with only KEY_SET_VALUE, outside the reader under test.
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\VestrelTest\\Reader", 0,
                                         KEY_SET_VALUE, &key));
  const std::string big(3000, 'b');
  // 3001 bytes: the 3000 characters plus the terminating zero from c_str().
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "Big", 0, REG_SZ,
                                          reinterpret_cast<const BYTE*>(big.c_str()), 3001));
  // The raw handle is closed at once; the reader opens the key separately.
  RegCloseKey(key);
  const auto read = reader();
  const auto result = thrown([&] { read->readString("Big"); });
  EXPECT_EQ(typeOf<RegistryException>(), result.type);
  EXPECT_EQ("Error when reading a registry key. Entry: " + readerKey +
                "\\Big\n\nSystem error message: More data is available.\r\n",
            result.message);
  // It exists all the same, however big.
  EXPECT_TRUE(read->valueExists("Big"));
}

// Lookups ignore case: "UNTERMINATED" finds the seeded "Unterminated". An empty name asks for the
// key's default value.
TEST_F(RegistryReaderTest, ValueExistsForAnyTypeAndNotForMissingNames) {
  const auto read = reader();
  for (const char* name : {"", "String", "Number", "LongBinary", "Multi", "UNTERMINATED"}) {
    EXPECT_TRUE(read->valueExists(name)) << name;
  }
  EXPECT_FALSE(read->valueExists("Missing"));
  // The Empty key has no default value, so the empty name is reported missing there, while it
  // exists under the reader key.
  EXPECT_FALSE(reader("Software\\VestrelTest\\Empty")->valueExists(""));
}

// Expects the exact order the registry enumerates in: names with different case sit in that order,
// and the test compares the whole vector.
TEST_F(RegistryReaderTest, EnumeratesSubkeysInTheSystemsOrder) {
  EXPECT_EQ((std::vector<std::string>{"Alpha", "beta", "gamma"}), reader()->enumerateSubkeys());
  EXPECT_TRUE(reader("Software\\VestrelTest\\Empty")->enumerateSubkeys().empty());
}

// enumerateValues maps each name to the value's raw stored bytes, whatever the type. A DWORD 42 is
// "\x2a\0\0\0", and a big-endian value keeps its stored bytes.
TEST_F(RegistryReaderTest, EnumeratesValuesAsText) {
  const std::map<std::string, std::string> expected = {
      {"", "default"},
      {"String", "plain text"},
      {"Empty", ""},
      {"Quoted", "say \"hi\" to C:\\Windows"},
      {"Expand", "/windows\\System32\\drivers\\etc"},
      {"OneChar", "%"},
      {"Multi", std::string("first\0second\0\0", 14)},  // raw bytes
      {"Unterminated", "abc"},
      {"Number", std::string("\x2a\0\0\0", 4)},
      {"ShortBinary", "\x34\x12"},
      {"LongBinary", "\x01\x02\x03\x04\x05\x06\x07\x08"},
      {"BigEndian", std::string("\0\0\0\x2a", 4)},
  };
  const auto read = reader();
  EXPECT_EQ(expected, read->enumerateValues());
  std::vector<std::string> names;
  // The names are taken from the std::map, so they come in its byte-wise sorted order (the empty
  // name first). enumerateValueNames must return that same order.
  for (const auto& entry : expected) names.push_back(entry.first);
  EXPECT_EQ(names, read->enumerateValueNames());
  // A key with no values gives an empty map, not a failure.
  EXPECT_TRUE(reader("Software\\VestrelTest\\Empty")->enumerateValues().empty());
}

}  // namespace
