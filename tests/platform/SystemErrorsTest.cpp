// System error texts and the thread-local last error.
#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "platform/errorresources/SystemErrors.h"
#include "platform/win32.h"

namespace {

using platform::errorresources::SystemErrors;

// One code and the system text expected for it.
struct CodeText {
  DWORD code;
  const char* text;
};

// The real system's English texts; compared on Linux only, Wine words some differently.
const CodeText knownCodes[] = {
    {0, "The operation completed successfully.\r\n"},
    {2, "The system cannot find the file specified.\r\n"},
    {3, "The system cannot find the path specified.\r\n"},
    {5, "Access is denied.\r\n"},
    {6, "The handle is invalid.\r\n"},
    {8, "Not enough memory resources are available to process this command.\r\n"},
    {32, "The process cannot access the file because it is being used by another process.\r\n"},
    {87, "The parameter is incorrect.\r\n"},
    {112, "There is not enough space on the disk.\r\n"},
    {183, "Cannot create a file when that file already exists.\r\n"},
    {234, "More data is available.\r\n"},
    {259, "No more data is available.\r\n"},
    {NTE_BAD_SIGNATURE, "Invalid Signature.\r\n"},
    {12002, "The operation timed out\r\n"},
    {12007, "The server name or address could not be resolved\r\n"},
    {12029, "A connection with the server could not be established\r\n"},
};

// map puts "System error message: " before every text and keeps the trailing CR LF.
TEST(SystemErrors, MapsEveryCodeTheProgramMeetsToTheSystemText) {
  for (const CodeText& row : knownCodes) {
    SCOPED_TRACE(row.code);
    EXPECT_EQ(std::string("System error message: ") + row.text,
              SystemErrors::map(static_cast<int>(row.code)));
  }
}

// An unknown code yields a sentence naming the code in brackets instead of failing.
TEST(SystemErrors, UnknownCodeGivesTheNotFoundSentence) {
  EXPECT_EQ(
      "System error message: The string representation of the error code [123456789] was not "
      "found.\r\n",
      SystemErrors::map(123456789));
}

TEST(FormatMessageA, AllocatesTheTextOrFailsForUnknownCodes) {
  // A nonzero pointer shows that the call really wrote the buffer pointer.
  char* buffer = reinterpret_cast<char*>(0x1);
  // The marker shows that a successful call leaves the last error alone.
  SetLastError(0xdeadbeef);
  const DWORD flags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  // The three flags together must equal 0x1300, pinning the header's constants.
  ASSERT_EQ(0x1300u, flags);
  DWORD length = FormatMessageA(flags, nullptr, ERROR_ACCESS_DENIED, 0x400,
                                reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
  // 19 counts the 17 characters of the sentence plus CR and LF, without the terminator.
  ASSERT_EQ(19u, length);
  EXPECT_STREQ("Access is denied.\r\n", buffer);
  EXPECT_EQ(0xdeadbeefu, GetLastError());
  // LocalFree returns null once the buffer is released.
  EXPECT_EQ(nullptr, LocalFree(buffer));

  // Reset to null so the check below shows that a failed call leaves it null.
  buffer = nullptr;
  length = FormatMessageA(flags, nullptr, 123456789, 0x400, reinterpret_cast<LPSTR>(&buffer), 0,
                          nullptr);
  EXPECT_EQ(0u, length);
  EXPECT_EQ(nullptr, buffer);
  // The failure is reported through the last error.
  EXPECT_EQ(ERROR_MR_MID_NOT_FOUND, GetLastError());
}

TEST(FormatMessageA, CallerBufferMustHoldTextAndTerminator) {
  char small[8];
  SetLastError(0xdeadbeef);
  // Without ALLOCATE_BUFFER the caller's buffer is used; 8 bytes is less than the 20 needed, so
  // the call fails.
  EXPECT_EQ(0u, FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 5, 0, small, sizeof small,
                               nullptr));
  EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
  // 20 bytes is exactly 19 characters plus the terminator, the smallest size that succeeds.
  char exact[20];
  EXPECT_EQ(19u, FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 5, 0, exact, sizeof exact,
                                nullptr));
  EXPECT_STREQ("Access is denied.\r\n", exact);
}

TEST(LastError, IsKeptPerThread) {
  SetLastError(ERROR_ACCESS_DENIED);
  DWORD seenByOther = 0xdeadbeef;
  std::thread other([&] {
    // A new thread starts with a last error of zero, not the value set by the thread that created
    // it.
    seenByOther = GetLastError();
    SetLastError(ERROR_FILE_NOT_FOUND);
  });
  other.join();
  EXPECT_EQ(ERROR_SUCCESS, seenByOther);
  // The other thread's SetLastError did not reach this thread.
  EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
}

TEST(LastError, ErrnoValuesMapToWindowsCodes) {
  // EACCES and EPERM both become 5, so the mapping is not one-to-one.
  const std::pair<int, DWORD> table[] = {
      {ENOENT, 2}, {ENOTDIR, 3}, {EACCES, 5}, {EPERM, 5},   {EBADF, 6},
      {ENOMEM, 8}, {EBUSY, 170}, {EINVAL, 87}, {ENOSPC, 112}, {EEXIST, 183},
  };
  for (const auto& [errnoValue, code] : table) {
    SCOPED_TRACE(errnoValue);
    // errorFromErrno maps a value directly; captureCrtError reads errno and stores the mapped code
    // as the last error.
    EXPECT_EQ(code, platform::errorFromErrno(errnoValue));
    errno = errnoValue;
    platform::captureCrtError();
    EXPECT_EQ(code, GetLastError());
  }
}

}  // namespace
