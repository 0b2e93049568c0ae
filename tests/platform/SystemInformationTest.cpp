// The Windows and system directories and the version a program sees.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/win32.h"

namespace {

TEST(SystemDirectories, FollowTheSystemContract) {
  struct Case {
    const char* name;
    UINT (*get)(LPSTR, UINT);
    std::string directory;
  };
  // Each getter is paired with the directory it must report.
  const Case cases[] = {{"GetWindowsDirectoryA", &GetWindowsDirectoryA, "C:\\Windows"},
                        {"GetSystemDirectoryA", &GetSystemDirectoryA, "C:\\Windows\\System32"}};
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // For "C:\\Windows" this is 10.
    const UINT length = static_cast<UINT>(row.directory.size());
    char buffer[MAX_PATH];
    // The fill byte makes any write into the buffer visible.
    std::memset(buffer, 0xbd, sizeof buffer);
    // Too small: the size needed with the terminator, and the buffer untouched.
    EXPECT_EQ(length + 1, row.get(buffer, length));
    // The first byte still holds the fill, so the too-small call wrote nothing.
    EXPECT_EQ(static_cast<char>(0xbd), buffer[0]);
    // A null buffer of size zero asks only for the size and gets the same answer.
    EXPECT_EQ(length + 1, row.get(nullptr, 0));
    // With room for the terminator, the call returns the length without it: 10 for C:\Windows.
    EXPECT_EQ(length, row.get(buffer, length + 1));
    EXPECT_EQ(row.directory, std::string(buffer));
  }
}

TEST(SystemVersion, IsAnNtSystem) {
  OSVERSIONINFOA version;
  std::memset(&version, 0xbd, sizeof version);
  // Only the size field is set; the rest keeps the fill, so a field left unwritten would show.
  version.dwOSVersionInfoSize = sizeof version;
  ASSERT_TRUE(GetVersionExA(&version));
  EXPECT_EQ(VER_PLATFORM_WIN32_NT, version.dwPlatformId);
  EXPECT_EQ(6u, version.dwMajorVersion);
  EXPECT_STREQ("", version.szCSDVersion);

  SetLastError(0xdeadbeef);
  // 12 bytes is smaller than the structure, so the call fails and reports a buffer that is too
  // small.
  version.dwOSVersionInfoSize = 12;
  EXPECT_FALSE(GetVersionExA(&version));
  EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
}

}  // namespace
