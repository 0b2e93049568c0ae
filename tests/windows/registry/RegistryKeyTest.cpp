// Root names, and keys opened through the factory: full names, opening and creating,
// failures and their messages, the handle's release.
#include <gtest/gtest.h>

#include "support/TempRegistry.h"
#include "windows/registry/RegistryExceptions.h"
#include "windows/registry/RegistryFactoryImpl.h"
#include "windows/registry/RegistryKeyImpl.h"
#include "windows/registry/RegistryKeyNameConverter.h"
#include "windows/registry/Thrown.h"

namespace {

using namespace windows::registry;
using registry_test::thrown;
using registry_test::typeOf;

// Each of the seven roots maps to its long name in a converter built with false and to its short
// name in one built with true, and each name maps back to its root.
TEST(RegistryKeyNameConverter, MapsTheSevenRootsBothWays) {
  struct Case {
    HKEY root;
    const char* longName;
    const char* shortName;
  };
  const Case cases[] = {
      {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT", "HKCR"},
      {HKEY_CURRENT_USER, "HKEY_CURRENT_USER", "HKCU"},
      {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", "HKLM"},
      {HKEY_USERS, "HKEY_USERS", "HKUS"},
      {HKEY_PERFORMANCE_DATA, "HKEY_PERFORMANCE_DATA", "HKPD"},
      {HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG", "HKCC"},
      {HKEY_DYN_DATA, "HKEY_DYN_DATA", "HKDD"},
  };
  const RegistryKeyNameConverter longNames(false);
  const RegistryKeyNameConverter shortNames(true);
  for (const Case& row : cases) {
    SCOPED_TRACE(row.longName);
    EXPECT_EQ(row.longName, longNames.toString(row.root));
    EXPECT_EQ(row.shortName, shortNames.toString(row.root));
    EXPECT_EQ(row.root, longNames.fromString(row.longName));
    EXPECT_EQ(row.root, shortNames.fromString(row.shortName));
  }
}

// fromString matches case and spacing exactly and knows only its own set, so a short name fails in
// the long-name converter and the other way round.
TEST(RegistryKeyNameConverter, KnowsOnlyItsOwnSetOfNamesExactly) {
  const RegistryKeyNameConverter longNames(false);
  const RegistryKeyNameConverter shortNames(true);
  struct Case {
    const RegistryKeyNameConverter* converter;
    const char* name;
  };
  for (const Case& row : {Case{&longNames, "HKCU"}, Case{&shortNames, "HKEY_CURRENT_USER"},
                          Case{&shortNames, "hkcu"}, Case{&longNames, "HKEY_CURRENT_USER "}}) {
    SCOPED_TRACE(row.name);
    const auto result = thrown([&] { row.converter->fromString(row.name); });
    EXPECT_EQ(typeOf<RegistryException>(), result.type);
    EXPECT_EQ(std::string("Unable to convert the string '") + row.name + "' to a registry key.",
              result.message);
  }
  // A handle that is not a root fails in toString, and the message shows it in hex without a
  // prefix: 0x1c8 appears as "1c8".
  const auto result = thrown([&] { longNames.toString(reinterpret_cast<HKEY>(0x1c8)); });
  EXPECT_EQ(typeOf<RegistryException>(), result.type);
  EXPECT_EQ("Unable to convert the key '1c8' to a registry key string.", result.message);
}

class RegistryKeyTest : public testing::Test {
 protected:
  // Assertion reports go to stdout, so the capture keeps them off the test output, and TearDown
  // ends the capture.
  void SetUp() override { testing::internal::CaptureStdout(); }  // assertion reports
  void TearDown() override { testing::internal::GetCapturedStdout(); }

  testing_support::TempRegistry registry;
  RegistryFactoryImpl factory;
};

// getName joins the long root name and the path with a backslash; with an empty path it is the
// root name alone.
TEST_F(RegistryKeyTest, FullNameUsesTheLongRootName) {
  std::unique_ptr<RegistryKey> key = factory.openKey(HKEY_CURRENT_USER, "Software", KEY_READ);
  EXPECT_EQ("HKEY_CURRENT_USER\\Software", key->getName());
  EXPECT_EQ("Software", key->getPath());
  EXPECT_EQ(HKEY_CURRENT_USER, key->getRoot());
  EXPECT_NE(nullptr, key->getKey());

  std::unique_ptr<RegistryKey> root = factory.openKey(HKEY_CURRENT_USER, "", KEY_READ);
  EXPECT_EQ("HKEY_CURRENT_USER", root->getName());
}

TEST_F(RegistryKeyTest, CreateModeMakesMissingKeysAndOpensExistingOnes) {
  {
    RegistryKeyImpl created(HKEY_CURRENT_USER, "Software\\VestrelTest\\New", KEY_ALL_ACCESS,
                            RegistryKeyImpl::MODE_CREATE);
    // The value is two bytes: "x" and its NUL.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(created.getKey(), "v", 0, REG_SZ,
                                            reinterpret_cast<const BYTE*>("x"), 2));
  }
  // The path in lower case finds the same key, since registry key names are compared without
  // regard to case, and MODE_CREATE opens that key rather than making another.
  RegistryKeyImpl again(HKEY_CURRENT_USER, "software\\vestreltest\\new", KEY_QUERY_VALUE,
                        RegistryKeyImpl::MODE_CREATE);
  EXPECT_EQ(ERROR_SUCCESS,
            RegQueryValueExA(again.getKey(), "v", nullptr, nullptr, nullptr, nullptr));
  EXPECT_NO_THROW(factory.openKey(HKEY_CURRENT_USER, "Software\\VestrelTest\\New", KEY_READ));
}

// A missing key throws RegistryKeyNotFoundException; a path starting with a backslash throws
// RegistryException in both modes, and the name shown then holds two backslashes, one from joining
// root and path.
TEST_F(RegistryKeyTest, FailuresNameTheKeyAndCarryTheSystemText) {
  struct Case {
    const char* description;
    const char* path;
    RegistryKeyImpl::Mode mode;
    std::string type;
    std::string message;
  };
  const Case cases[] = {
      {"missing key", "Software\\Missing", RegistryKeyImpl::MODE_OPEN,
       typeOf<RegistryKeyNotFoundException>(),
       "Error when opening a registry key, the key doesn't exist. Key: "
       "HKEY_CURRENT_USER\\Software\\Missing\n\nSystem error message: The system cannot find "
       "the file specified.\r\n"},
      {"bad path when opening", "\\Software", RegistryKeyImpl::MODE_OPEN,
       typeOf<RegistryException>(),
       "Error when opening a registry key. Key: HKEY_CURRENT_USER\\\\Software\n\nSystem error "
       "message: The specified path is invalid.\r\n"},
      {"bad path when creating", "\\Software", RegistryKeyImpl::MODE_CREATE,
       typeOf<RegistryException>(),
       "Error when creating a registry key. Key: HKEY_CURRENT_USER\\\\Software\n\nSystem error "
       "message: The specified path is invalid.\r\n"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.description);
    // The key is a temporary, built only for what it throws.
    const auto result =
        thrown([&] { RegistryKeyImpl(HKEY_CURRENT_USER, row.path, KEY_READ, row.mode); });
    EXPECT_EQ(row.type, result.type);
    EXPECT_EQ(row.message, result.message);
  }
}

// The last error set inside the block survives destruction, so closing the key does not overwrite
// it; closing the handle a second time returns ERROR_INVALID_HANDLE, which shows it was already
// closed.
TEST_F(RegistryKeyTest, DestructionClosesTheHandle) {
  HKEY handle = nullptr;
  {
    std::unique_ptr<RegistryKey> key = factory.openKey(HKEY_CURRENT_USER, "Software", KEY_READ);
    handle = key->getKey();
    SetLastError(ERROR_FILE_NOT_FOUND);
  }
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError()) << "last error kept";
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(handle));
}

TEST_F(RegistryKeyTest, UnknownModeIsAnAssertionAndOpensNothing) {
  // 7 matches none of the modes, so the constructor reports failed assertions to stdout instead of
  // throwing and leaves the handle null.
  const RegistryKeyImpl key(HKEY_CURRENT_USER, "Software", KEY_READ,
                            static_cast<RegistryKeyImpl::Mode>(7));
  EXPECT_EQ(nullptr, key.getKey());
  // Taking the captured output ends the capture, so a new one is started for TearDown to end.
  const std::string reports = testing::internal::GetCapturedStdout();
  testing::internal::CaptureStdout();
  // Two reports are expected: the failed mode check, printed as "false", and the check that the
  // key is not null.
  EXPECT_NE(std::string::npos, reports.find("Message: false\n")) << reports;
  EXPECT_NE(std::string::npos, reports.find("Message: _key != 0\n")) << reports;
}

}  // namespace
