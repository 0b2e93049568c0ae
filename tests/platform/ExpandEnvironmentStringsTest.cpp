// ExpandEnvironmentStringsA: references replaced from the environment, sizes as the system
// reports them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/win32.h"

namespace {

class ExpandEnvironment : public testing::Test {
 protected:
  // Both variables are overwritten if already set. TearDown removes them, so other tests see them
  // unset.
  void SetUp() override {
    ::setenv("VESTREL_EXPAND", "value", 1);
    ::setenv("SystemRoot", "C:\\WINDOWS", 1);
  }
  void TearDown() override {
    ::unsetenv("VESTREL_EXPAND");
    ::unsetenv("SystemRoot");
  }
};

TEST_F(ExpandEnvironment, ReplacesKnownNamesAndKeepsTheRest) {
  struct Case {
    const char* source;
    const char* expanded;
  };
  const Case cases[] = {
      {"%VESTREL_EXPAND%", "value"},
      {"a%VESTREL_EXPAND%b%VESTREL_EXPAND%", "avaluebvalue"},
      {"%vestrel_expand%", "value"},  // names compare case-insensitively
      {"%SystemRoot%\\System32\\drivers\\etc", "C:\\WINDOWS\\System32\\drivers\\etc"},
      {"%VESTREL_UNDEFINED%", "%VESTREL_UNDEFINED%"},
      {"100% of %VESTREL_EXPAND%", "100% of value"},  // the closing % opens the next one
      {"%%", "%%"},
      {"%", "%"},
      {"50%", "50%"},
      {"", ""},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.source);
    char buffer[128];
    // A null buffer with size 0 asks only for the size, counted with the terminating NUL: "value"
    // needs 6.
    const DWORD needed = ExpandEnvironmentStringsA(row.source, nullptr, 0);
    EXPECT_EQ(std::strlen(row.expanded) + 1, needed);
    // When the buffer is big enough, the same count comes back and the text is written.
    EXPECT_EQ(needed, ExpandEnvironmentStringsA(row.source, buffer, sizeof buffer));
    EXPECT_STREQ(row.expanded, buffer);
  }
}

// With SystemRoot and windir both unset, each name in any case expands to "C:\Windows": 10
// characters plus the NUL, so 11.
TEST(ExpandEnvironmentDefaults, SystemRootAndWindirNameTheWindowsDirectory) {
  ::unsetenv("SystemRoot");
  ::unsetenv("windir");
  char buffer[64];
  for (const char* source : {"%SystemRoot%", "%SYSTEMROOT%", "%windir%", "%WinDir%"}) {
    SCOPED_TRACE(source);
    EXPECT_EQ(11u, ExpandEnvironmentStringsA(source, buffer, sizeof buffer));
    EXPECT_STREQ("C:\\Windows", buffer);
  }
  // The environment wins when it sets them.
  ::setenv("windir", "D:\\WINNT", 1);
  // "D:\WINNT" is 8 characters, so 9 with the NUL.
  EXPECT_EQ(9u, ExpandEnvironmentStringsA("%windir%", buffer, sizeof buffer));
  EXPECT_STREQ("D:\\WINNT", buffer);
  ::unsetenv("windir");
}

TEST_F(ExpandEnvironment, TooSmallBufferGetsTheSizeAndNoWrite) {
  char buffer[8];
  std::memset(buffer, 0xbd, sizeof buffer);
  SetLastError(0xdeadbeef);
  // 5 bytes is one short of the 6 needed. The size comes back, and the 0xbd fill in buffer[0]
  // shows nothing was written.
  EXPECT_EQ(6u, ExpandEnvironmentStringsA("%VESTREL_EXPAND%", buffer, 5));
  EXPECT_EQ(static_cast<char>(0xbd), buffer[0]);
  EXPECT_EQ(6u, ExpandEnvironmentStringsA("%VESTREL_EXPAND%", buffer, 6));
  EXPECT_STREQ("value", buffer);
  // Neither the short call nor the exact call changed the last error set above.
  EXPECT_EQ(0xdeadbeefu, GetLastError());

  // A null source returns 0 and sets ERROR_INVALID_PARAMETER.
  EXPECT_EQ(0u, ExpandEnvironmentStringsA(nullptr, buffer, sizeof buffer));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
}

}  // namespace
