// Changing values and subkeys through RegistryWriterImpl.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "support/TempRegistry.h"
#include "windows/registry/RegistryExceptions.h"
#include "windows/registry/RegistryFactoryImpl.h"
#include "windows/registry/Thrown.h"

namespace {

using namespace windows::registry;
using registry_test::thrown;
using registry_test::typeOf;

// The full name, root included, that writer error messages use.
const std::string testKey = "HKEY_CURRENT_USER\\Software\\VestrelTest";

// Each test starts from a fresh temporary store holding Software\VestrelTest\Parent\Child. Stdout
// is captured for the whole test.
class RegistryWriterTest : public testing::Test {
 protected:
  // Assertion reports go to stdout, and capturing keeps them out of the test log. Every
  // CaptureStdout needs a matching GetCapturedStdout, which TearDown provides. The created handle
  // is closed at once, because only the keys need to exist.
  void SetUp() override {
    testing::internal::CaptureStdout();  // assertion reports
    RegCloseKey(create("Software\\VestrelTest\\Parent\\Child"));
  }
  // Ends the capture and drops whatever was printed.
  void TearDown() override { testing::internal::GetCapturedStdout(); }

  // RegCreateKeyExA opens the key or creates it, with full access. A failure is recorded as a test
  // failure, but the handle is returned anyway.
  static HKEY create(const char* path) {
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &key, nullptr));
    return key;
  }
  // Keeps each opened key in _keys so the reference given to createWriter stays valid until the
  // fixture ends.
  std::unique_ptr<RegistryWriter> writer(REGSAM access,
                                         const char* path = "Software\\VestrelTest") {
    _keys.push_back(factory.openKey(HKEY_CURRENT_USER, path, access));
    return factory.createWriter(*_keys.back());
  }
  // The stored type and bytes of a value of the test key.
  static std::pair<DWORD, std::string> stored(const char* name) {
    // Opening through create() also creates the test key if it is missing, so the query below
    // never fails for lack of the key.
    HKEY key = create("Software\\VestrelTest");
    // 64 bytes is enough for every value these tests write; a longer value makes the query fail.
    BYTE data[64];
    DWORD size = sizeof data;
    DWORD type = 0;
    const LSTATUS result = RegQueryValueExA(key, name, nullptr, &type, data, &size);
    RegCloseKey(key);
    // Any failure, a missing value or a value longer than the buffer, reads as {0, "missing"}.
    if (result != ERROR_SUCCESS) return {0, "missing"};
    // size is the stored byte count, so strings come back with their terminating zero.
    return {type, std::string(reinterpret_cast<char*>(data), size)};
  }

  testing_support::TempRegistry registry;
  RegistryFactoryImpl factory;

 private:
  // Destroyed first, so every key is released before the store is torn down.
  std::vector<std::unique_ptr<RegistryKey>> _keys;
};

// One writer with KEY_SET_VALUE does every write; stored() checks the results through a separate
// handle.
TEST_F(RegistryWriterTest, WritesStringsWithTheirTerminatorAndDwordsInMachineOrder) {
  const auto write = writer(KEY_SET_VALUE);
  write->writeString("Text", "hello");
  write->writeString("", "default");
  write->writeDword("Number", 0x01020304, REG_DWORD);
  write->writeDword("Binary", 7, REG_BINARY);
  write->writeDword("Big", 7, REG_DWORD_BIG_ENDIAN);
  // "hello" is stored as 6 bytes, its terminator included.
  EXPECT_EQ(std::make_pair(REG_SZ, std::string("hello", 6)), stored("Text"));
  EXPECT_EQ(std::make_pair(REG_SZ, std::string("default", 8)), stored(""));
  // 0x01020304 is stored as 04 03 02 01: the DWORD is written in little-endian machine order.
  EXPECT_EQ(std::make_pair(REG_DWORD, std::string("\x04\x03\x02\x01", 4)), stored("Number"));
  EXPECT_EQ(std::make_pair(REG_BINARY, std::string("\x07\0\0\0", 4)), stored("Binary"));
  // The writer does not swap bytes for REG_DWORD_BIG_ENDIAN: the value 7 is stored in machine
  // order under the big-endian type.
  EXPECT_EQ(std::make_pair(REG_DWORD_BIG_ENDIAN, std::string("\x07\0\0\0", 4)), stored("Big"));
  // Value names ignore case: deleting "TEXT" removes "Text".
  write->deleteValue("TEXT");
  EXPECT_EQ("missing", stored("Text").second);
}

TEST_F(RegistryWriterTest, OtherDwordTypesAreAnAssertion) {
  // A non-DWORD type does not throw. It produces an assertion report on stdout that quotes the
  // checked condition.
  writer(KEY_SET_VALUE)->writeDword("Odd", 1, REG_SZ);
  // Reading the capture ends it, so capturing starts again at once, leaving TearDown a capture to
  // end.
  const std::string reports = testing::internal::GetCapturedStdout();
  testing::internal::CaptureStdout();
  EXPECT_NE(std::string::npos,
            reports.find("Message: type == REG_DWORD || type == REG_BINARY || type == "
                         "REG_DWORD_LITTLE_ENDIAN || type == REG_DWORD_BIG_ENDIAN\n"))
      << reports;
}

// createSubkey creates a missing key or opens an existing one, and the caller owns the returned
// key. Its second argument is the access mask for that key.
TEST_F(RegistryWriterTest, CreateSubkeyMakesOrOpensAndOwnsTheKey) {
  std::unique_ptr<RegistryKey> created = writer(KEY_CREATE_SUB_KEY)->createSubkey("New", 0);
  EXPECT_EQ(testKey + "\\New", created->getName());
  std::unique_ptr<RegistryKey> opened =
      writer(KEY_CREATE_SUB_KEY)->createSubkey("PARENT", KEY_QUERY_VALUE);
  // "PARENT" opens the existing Parent, and getPath keeps the case the caller gave rather than the
  // stored name.
  EXPECT_EQ("Software\\VestrelTest\\PARENT", opened->getPath());
  // The new key exists after createSubkey. The opened key is dropped at once.
  EXPECT_NO_THROW(factory.openKey(HKEY_CURRENT_USER, "Software\\VestrelTest\\New", KEY_READ));

  // Below a root the path is the subkey's name alone.
  std::unique_ptr<RegistryKey> root = factory.openKey(HKEY_CURRENT_USER, "", KEY_CREATE_SUB_KEY);
  std::unique_ptr<RegistryKey> top = factory.createWriter(*root)->createSubkey("Top", 0);
  EXPECT_EQ("HKEY_CURRENT_USER\\Top", top->getName());
}

// A key that still has subkeys cannot be deleted; the registry reports that as access denied.
// Deleting works through a handle opened with only KEY_READ, and the child's name ignores case
// ("child").
TEST_F(RegistryWriterTest, DeleteKeyRemovesLeavesOnly) {
  const auto write = writer(KEY_READ, "Software\\VestrelTest\\Parent");
  // This writer is a temporary inside the lambda; its key stays in _keys until the test ends.
  const auto result = thrown([&] { writer(KEY_READ)->deleteKey("Parent"); });
  EXPECT_EQ(typeOf<RegistryException>(), result.type);
  EXPECT_EQ("Error when deleteing a key. Entry: " + testKey +
                "\\Parent\n\nSystem error message: Access is denied.\r\n",
            result.message);
  write->deleteKey("child");
  writer(KEY_READ)->deleteKey("Parent");
  EXPECT_THROW(factory.openKey(HKEY_CURRENT_USER, "Software\\VestrelTest\\Parent", KEY_READ),
               RegistryKeyNotFoundException);
}

// The class tells the failures apart: access denied and a missing value have classes of their own,
// and a missing key falls to the generic class.
TEST_F(RegistryWriterTest, FailuresNameTheValueAndTheirCause) {
  struct Case {
    const char* description;
    REGSAM access;
    std::function<void(RegistryWriter&)> action;
    std::string type;
    std::string message;
  };
  // The shared end of the access-denied messages.
  const std::string denied = "System error message: Access is denied.\r\n";
  const Case cases[] = {
      {"string without the right to set", KEY_QUERY_VALUE,
       [](RegistryWriter& w) { w.writeString("Text", "x"); },
       typeOf<RegistryAccessDeniedException>(),
       "Error when setting a registry value, access is denied. Value: " + testKey + "\\Text \n\n" +
           denied},
      {"DWORD without the right to set", KEY_READ,
       [](RegistryWriter& w) { w.writeDword("Number", 1, REG_DWORD); },
       typeOf<RegistryAccessDeniedException>(),
       "Error when setting a registry value, access is denied. Value: " + testKey +
           "\\Number \n\n" + denied},
      {"deleting without the right to set", KEY_READ, [](RegistryWriter& w) { w.deleteValue("x"); },
       typeOf<RegistryAccessDeniedException>(),
       "Error deleting the value, access is denied. Entry: " + testKey + "\\x\n\n" + denied},
      {"deleting a missing value", KEY_SET_VALUE, [](RegistryWriter& w) { w.deleteValue("x"); },
       typeOf<RegistryValueNotFoundException>(),
       "Error when deleteing the registry value. The value did not exist. Entry: " + testKey +
           "\\x\n\nSystem error message: The system cannot find the file specified.\r\n"},
      {"deleting a missing key", KEY_READ, [](RegistryWriter& w) { w.deleteKey("Nothing"); },
       typeOf<RegistryException>(),
       "Error when deleteing a key. Entry: " + testKey +
           "\\Nothing\n\nSystem error message: The system cannot find the file specified.\r\n"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.description);
    // A fresh writer per row, with the row's access mask; no row changes the store, so the rows
    // can share it.
    const auto write = writer(row.access);
    const auto result = thrown([&] { row.action(*write); });
    EXPECT_EQ(row.type, result.type);
    EXPECT_EQ(row.message, result.message);
  }
}

// A handle opened before its key is deleted stays usable for calls, but writing through it fails
// with the generic class.
TEST_F(RegistryWriterTest, WritingToADeletedKeyIsAGenericFailure) {
  std::unique_ptr<RegistryKey> doomed =
      factory.openKey(HKEY_CURRENT_USER, "Software\\VestrelTest\\Parent\\Child", KEY_SET_VALUE);
  // Deleting through the parent with KEY_READ, while the child key is still open.
  writer(KEY_READ, "Software\\VestrelTest\\Parent")->deleteKey("Child");
  const auto result = thrown([&] { factory.createWriter(*doomed)->writeString("v", "x"); });
  EXPECT_EQ(typeOf<RegistryException>(), result.type);
  // The message names the value through the deleted key's full name, Parent\Child included.
  EXPECT_EQ("Error when setting a registry value. Value: " + testKey +
                "\\Parent\\Child\\v\n\nSystem error message: Illegal operation attempted on a "
                "registry key that has been marked for deletion.\r\n",
            result.message);
}

}  // namespace
