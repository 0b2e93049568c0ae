// expandEnvironmentStrings: expansion through the system, and its three failure messages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "windows/registry/ExpandEnvironmentStrings.h"
#include "windows/registry/RegistryExceptions.h"
#include "windows/registry/Thrown.h"

namespace {

using registry_test::thrown;
using registry_test::typeOf;
using windows::registry::expandEnvironmentStrings;
using windows::registry::RegistryExpandException;

TEST(ExpandEnvironmentStrings, ReplacesReferencesAndLeavesShortTextsAlone) {
  ::setenv("SystemRoot", "C:\\WINDOWS", 1);
  EXPECT_EQ("C:\\WINDOWS\\System32\\drivers\\etc",
            expandEnvironmentStrings("%SystemRoot%\\System32\\drivers\\etc"));
  ::unsetenv("SystemRoot");
  // Every Windows process has SystemRoot, so it names the Windows directory without one.
  EXPECT_EQ("C:\\Windows\\System32\\drivers\\etc",
            expandEnvironmentStrings("%SystemRoot%\\System32\\drivers\\etc"));
  // A lone '%' starts no reference and comes back unchanged, as do empty text and text without
  // '%'.
  EXPECT_EQ("%", expandEnvironmentStrings("%"));
  EXPECT_EQ("", expandEnvironmentStrings(""));
  EXPECT_EQ("no references", expandEnvironmentStrings("no references"));
}

// Stand-ins for the system call that fail the way each message describes.
DWORD failsToSize(LPCSTR, LPSTR, DWORD) {
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return 0;
}
// Answers the sizing call (null destination) with 6, then fails the expansion with
// ERROR_INVALID_PARAMETER, which the message shows as code 87.
DWORD failsToExpand(LPCSTR, LPSTR destination, DWORD) {
  if (destination == nullptr) return 6;
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}
// Fills all but the last byte of the buffer and returns the buffer's full size, so the result
// claims every byte the buffer holds.
DWORD overflows(LPCSTR, LPSTR destination, DWORD size) {
  if (destination == nullptr) return 6;
  std::memset(destination, 'x', size - 1);
  return size;
}

TEST(ExpandEnvironmentStrings, FailuresOfTheSystemGiveTheirMessages) {
  struct Case {
    const char* description;
    windows::registry::ExpandFunction expand;
    std::string message;
  };
  // For "%A%bc", 5 bytes, with a sized answer of 6, the buffer is 6 * 2 + 50 = 62 bytes; the
  // overflow case then reports 61 expanded bytes, one less than the buffer.
  const Case cases[] = {
      {"size", &failsToSize,
       "Error determining size of environment variable using 'ExpandEnvironmentStrings'.\n"
       "Unexpanded string size: 5\nUnexpanded variable: %A%bc\nSystem error message: Not enough "
       "memory resources are available to process this command.\r\n"},
      {"expansion", &failsToExpand,
       "Error when expanding environment variable using 'ExpandEnvironmentStrings'.\n"
       "Unexpanded string size: 5\nUnexpanded string: %A%bc\nExpanded buffer size: 62\n"
       "System error code: 87\nSystem error message: The parameter is incorrect.\r\n"},
      {"overflow", &overflows,
       "Problems expanding environmental varible.\n"
       "Suggested expanded size from 'ExpandEnvironmentStrings' (*2 + 50): 62\n"
       "Actual expanded size from 'ExpandEnvironmentStrings': 62\n"
       "Unexpanded string size: 5\nUnexpanded string: %A%bc\nExpanded string size: 61\n"
       "Expanded string: " +
           std::string(61, 'x') + "\n"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.description);
    // thrown runs the call and returns the type name and message of what it throws, for
    // comparison.
    const auto result = thrown([&] { expandEnvironmentStrings("%A%bc", row.expand); });
    EXPECT_EQ(typeOf<RegistryExpandException>(), result.type);
    EXPECT_EQ(row.message, result.message);
  }
}

}  // namespace
