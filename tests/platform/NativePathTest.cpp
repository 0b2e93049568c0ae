// Windows-style names find files on a case-sensitive file system.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/NativePath.h"
#include "platform/win32.h"
#include "support/TempDirectory.h"

namespace {

using platform::nativePath;
using testing_support::TempDirectory;

// Relative names in this test are written and looked up from the current directory. The last test
// in this file shows that TempDirectory makes that directory its own path.
TEST(NativePath, BackslashesAndLetterCase) {
  TempDirectory dir;
  std::filesystem::create_directories("system/Sub");
  testing_support::writeFile("system/Sub/Definitions.xml", "x");
  testing_support::writeFile("HOSTS.txt", "y");

  // Backslashes become slashes and each component that exists takes its on-disk case. In the
  // fourth pair "System" matches "system", but "New" does not exist, so "New" and "File.txt" keep
  // their given case. A trailing backslash stays as a trailing slash.
  const std::pair<std::string, std::string> cases[] = {
      {".\\system\\Sub\\Definitions.xml", "./system/Sub/Definitions.xml"},
      {".\\SYSTEM\\sub\\definitions.XML", "./system/Sub/Definitions.xml"},
      {"hosts.TXT", "HOSTS.txt"},
      // A missing name keeps its case, and so does everything below it.
      {".\\System\\New\\File.txt", "./system/New/File.txt"},
      {"system\\sub\\", "system/Sub/"},
  };
  for (const auto& [windows, native] : cases) {
    SCOPED_TRACE(windows);
    EXPECT_EQ(native, nativePath(windows));
  }
  // An absolute directory name is kept as given, and the components after it are matched by case
  // as in the relative pairs.
  EXPECT_EQ(dir.path().string() + "/system/Sub/Definitions.xml",
            nativePath(dir.path().string() + "\\SYSTEM\\SUB\\definitions.xml"));
}

TEST(NativePath, WindowsLocationsLeadToLinuxOnes) {
  // The etc location is recognised in any letter case and with either separator, and a trailing
  // separator survives. When it does not match, only the separators are converted.
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\Windows\\System32\\drivers\\etc", "/etc"},
      {"c:\\WINDOWS\\system32\\DRIVERS\\ETC\\", "/etc/"},
      {"C:/Windows/System32/drivers/etc", "/etc"},
      // Only whole components match.
      {"C:\\Windows\\System32\\drivers\\etcetera", "C:/Windows/System32/drivers/etcetera"},
      {"D:\\Windows\\System32\\drivers\\etc", "D:/Windows/System32/drivers/etc"},
      {"x\\C:\\Windows\\System32\\drivers\\etc", "x/C:/Windows/System32/drivers/etc"},
  };
  for (const auto& [windows, native] : cases) {
    SCOPED_TRACE(windows);
    EXPECT_EQ(native, nativePath(windows));
  }
  // Below the location the usual letter-case matching goes on.
  if (std::filesystem::exists("/etc/hosts") && !std::filesystem::exists("/etc/HOSTS")) {
    // Runs only where the system has /etc/hosts in lower case alone, so "HOSTS" can resolve to
    // nothing but "hosts".
    EXPECT_EQ("/etc/hosts", nativePath("C:\\WINDOWS\\System32\\DRIVERS\\ETC\\HOSTS"));
  }
}

TEST(NativePath, AnExactMatchWinsOverOtherCases) {
  TempDirectory dir;
  testing_support::writeFile("hosts", "lower");
  testing_support::writeFile("HOSTS", "upper");
  EXPECT_EQ("HOSTS", nativePath("HOSTS"));
  EXPECT_EQ("hosts", nativePath("hosts"));
  // 'H' is 0x48 and 'h' is 0x68, so among names that differ only in case "HOSTS" sorts first and
  // is returned for "Hosts".
  EXPECT_EQ("HOSTS", nativePath("Hosts"));  // the first in byte order
}

TEST(CurrentDirectoryCalls, FollowTheSystemContract) {
  TempDirectory dir;
  const std::string expected = std::filesystem::current_path().string();
  // A size of 0 asks only for the needed size, which counts the terminating zero.
  EXPECT_EQ(expected.size() + 1, GetCurrentDirectoryA(0, nullptr));
  std::string buffer(expected.size() + 1, '\xbd');
  // With enough room the call returns the length without the zero, yet it writes the zero, so
  // every 0xbd byte is replaced.
  EXPECT_EQ(expected.size(), GetCurrentDirectoryA(static_cast<DWORD>(buffer.size()), buffer.data()));
  EXPECT_EQ(expected + '\0', buffer);

  // Preset so that each GetLastError check below can only pass if the failing call itself set the
  // code.
  SetLastError(0xdeadbeef);
  EXPECT_TRUE(CreateDirectoryA(".\\made", nullptr));
  // Fails because ".\\MADE" matches the existing "made" regardless of case.
  EXPECT_FALSE(CreateDirectoryA(".\\MADE", nullptr));
  EXPECT_EQ(ERROR_ALREADY_EXISTS, GetLastError());
  // "missing" does not exist, and the parent is not created along the way.
  EXPECT_FALSE(CreateDirectoryA(".\\missing\\child", nullptr));
  EXPECT_EQ(ERROR_PATH_NOT_FOUND, GetLastError());
  // "Made" resolves to the existing "made", and the current directory takes that on-disk spelling.
  EXPECT_TRUE(SetCurrentDirectoryA("Made"));
  EXPECT_EQ(dir.path() / "made", std::filesystem::current_path());
}

}  // namespace
