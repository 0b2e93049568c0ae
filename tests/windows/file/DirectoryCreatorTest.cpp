// Creating one directory level; an existing one is fine.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/TempDirectory.h"
#include "windows/file/DirectoryCreator.h"
#include "windows/file/WindowsFileExceptions.h"

namespace {

TEST(DirectoryCreator, CreatesOnceAndAcceptsAnExistingDirectory) {
  testing_support::TempDirectory dir;
  windows::file::DirectoryCreatorImpl creator;
  // The name contains a space and is given relative to the current directory.
  creator.createDirectory(".\\My Logs");
  EXPECT_TRUE(std::filesystem::is_directory("My Logs"));
  // A second call on an existing directory must not throw.
  creator.createDirectory(".\\My Logs");
  try {
    // Only one level is created, so a missing parent is an error.
    creator.createDirectory(".\\missing\\My Logs");
    FAIL() << "created below a missing parent";
  } catch (const windows::file::CouldNotCreateDirectoryException& e) {
    // The message quotes the path as given and appends the system message with its CRLF.
    EXPECT_EQ("Could not create the directory: '.\\missing\\My Logs'. "
              "System error message: The system cannot find the path specified.\r\n",
              e.getMessage());
  }
}

}  // namespace
