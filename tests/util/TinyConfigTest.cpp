// The settings store: numbers in one registry key, every registry failure its own.
#include <gtest/gtest.h>

#include "support/TempRegistry.h"
#include "util/tinyconfig/TinyConfig.h"
#include "util/tinyconfig/TinyConfigException.h"
#include "windows/registry/RegistryFactoryImpl.h"
#include "windows/registry/RegistryWriter.h"

namespace {

using util::tinyconfig::TinyConfig;
using util::tinyconfig::TinyConfigException;

// Tests a settings store that keeps 32-bit integers as DWORD values in one registry key, named by
// a full path with its root and a trailing backslash. Before each test the fixture creates that
// key in a temporary registry through the same factory the store uses. The tests cover a round
// trip including negative and largest values, value names that match without regard to case, and
// each failure: a missing value, a value that is not a number, a missing key on read or write, and
// an unknown root. Each of these must surface as the store's own exception, and a path without a
// root must fail naming that path.
class TinyConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Creating a subkey needs only KEY_CREATE_SUB_KEY on the parent.
    auto software = factory.openKey(HKEY_CURRENT_USER, "Software", KEY_CREATE_SUB_KEY);
    factory.createWriter(*software)->createSubkey("dravix.example", KEY_QUERY_VALUE);
  }
  testing_support::TempRegistry registry;
  windows::registry::RegistryFactoryImpl factory;
};

TEST_F(TinyConfigTest, NumbersRoundTripAsDwordValues) {
  TinyConfig settings(factory, "HKEY_CURRENT_USER\\Software\\dravix.example\\");
  // Reading -5 back shows the sign survives storage in an unsigned DWORD.
  for (std::int32_t number : {0, 1, -5, 2147483647}) {
    SCOPED_TRACE(number);
    settings.setInt("1024.768.x1", number);
    EXPECT_EQ(number, settings.getInt("1024.768.x1"));
  }
  auto key = factory.openKey(HKEY_CURRENT_USER, "Software\\dravix.example", KEY_READ);
  // The reader asks for "X1" in a different case and still gets the last number written.
  EXPECT_EQ(2147483647u, factory.createReader(*key)->readDword("1024.768.X1")) << "names fold case";
}

TEST_F(TinyConfigTest, EveryRegistryFailureBecomesTheStoresOwnException) {
  auto software = factory.openKey(HKEY_CURRENT_USER, "Software\\dravix.example", KEY_SET_VALUE);
  // A string value under a number's name makes getInt fail on the type.
  factory.createWriter(*software)->writeString("text", "not a number");
  struct Case {
    const char* path;
    const char* name;
    bool set;
  } cases[] = {
      {"HKEY_CURRENT_USER\\Software\\dravix.example\\", "missing", false},
      {"HKEY_CURRENT_USER\\Software\\dravix.example\\", "text", false},
      {"HKEY_CURRENT_USER\\Software\\nobody.example\\", "x", false},
      {"HKEY_CURRENT_USER\\Software\\nobody.example\\", "x", true},
      {"HKEY_NOWHERE\\Software\\", "x", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + c.name);
    TinyConfig settings(factory, c.path);
    try {
      if (c.set) {
        settings.setInt(c.name, 1);
      } else {
        settings.getInt(c.name);
      }
      FAIL() << "no exception";
    } catch (const TinyConfigException& e) {
      EXPECT_FALSE(e.getMessage().empty());
    }
  }
}

TEST_F(TinyConfigTest, APathWithoutARootIsRefusedWithItsName) {
  // The message repeats the path exactly as given, even when it is empty.
  for (const char* path : {"", "\\Software\\dravix.example"}) {
    SCOPED_TRACE(path);
    TinyConfig settings(factory, path);
    try {
      settings.getInt("x");
      FAIL() << "no exception";
    } catch (const TinyConfigException& e) {
      EXPECT_EQ(std::string("Could not open registry key: ") + path, e.getMessage());
    }
  }
}

}  // namespace
