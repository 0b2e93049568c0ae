// Whole-file helpers and file streams: contents, sizes, and the exact error messages.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include "io/file/FileHelper.h"
#include "io/file/FileOperations.h"
#include "io/file/IFStreamImpl.h"
#include "io/file/TestStreamImpl.h"
#include "platform/win32.h"
#include "support/TempDirectory.h"

namespace {

using io::file::CouldNotLoadFileException;
using io::file::CouldNotSaveFileException;
using io::file::FileHelper;
using io::file::IFStreamImpl;
using io::file::IStreamException;
using testing_support::readFile;
using testing_support::TempDirectory;
using testing_support::writeFile;

// Six bytes with NULs inside. The length argument stops the string from ending at the first NUL,
// so the helpers below are checked to handle content as bytes, not as C strings.
const std::string withNuls("a\0b\0\0c", 6);

// Runs the action and returns the message of any exceptions::Exception it throws. An action that
// returns normally yields "no exception", so comparing against an expected message also fails when
// nothing was thrown.
std::string messageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const exceptions::Exception& e) {
    return e.getMessage();
  }
  return "no exception";
}

// Builds the whole error layout: the first line, the file name as passed, the current directory
// read at call time, the system text ending in CR LF and a blank line, then the C++ stream error.
std::string expectedMessage(const std::string& firstLine, const std::string& file,
                            const std::string& systemText, const std::string& streamError) {
  return firstLine + "\nFilename: '" + file + "'.\nCurrent working directory: '" +
         std::filesystem::current_path().string() + "'.\nSystem error message: " + systemText +
         "\r\n\nC++ exception: '" + streamError + "'.";
}

class FileHelperTest : public testing::Test {
 protected:
  void SetUp() override { testing::internal::CaptureStdout(); }  // assertion reports
  // Fetching the captured text ends the capture that SetUp began; the text itself is dropped.
  void TearDown() override { testing::internal::GetCapturedStdout(); }
  // A fresh folder for each test; the relative names used below are created in it.
  TempDirectory dir;
};

TEST_F(FileHelperTest, LoadsSavesAndComparesBytesWithNuls) {
  FileHelper::saveFile("a.bin", withNuls, std::ios::binary);
  EXPECT_EQ(withNuls, readFile("a.bin"));
  EXPECT_EQ(withNuls, FileHelper::loadFile("a.bin"));
  // A count reads only that many leading bytes: 3 gives "a", a NUL, then "b".
  EXPECT_EQ(std::string("a\0b", 3), FileHelper::loadFile("a.bin", 3));
  EXPECT_EQ(6, FileHelper::fileSize("a.bin"));

  writeFile("b.bin", withNuls);
  EXPECT_TRUE(FileHelper::filesEqual("a.bin", "b.bin"));
  // Same length, differing only in the last byte, so the comparison must look past the NULs.
  writeFile("b.bin", std::string("a\0b\0\0d", 6));
  EXPECT_FALSE(FileHelper::filesEqual("a.bin", "b.bin"));
}

TEST_F(FileHelperTest, EmptyFileLoadsAsEmptyString) {
  EXPECT_TRUE(FileHelper::createEmptyFile("empty"));
  // An empty file loads as an empty string rather than failing.
  EXPECT_EQ("", FileHelper::loadFile("empty"));
}

TEST_F(FileHelperTest, WindowsStyleNamesFindFiles) {
  std::filesystem::create_directory("system");
  writeFile("system/x.dat", "data");
  // Backslashes and a leading ".\" are accepted, and names match existing entries whatever their
  // case.
  EXPECT_EQ("data", FileHelper::loadFile(".\\system\\x.dat"));
  EXPECT_EQ("data", FileHelper::loadFile(".\\System\\X.DAT"));
  EXPECT_TRUE(FileHelper::fileExists(".\\SYSTEM\\x.dat"));
  // Saving under another case writes the existing "system/x.dat" instead of creating a "System"
  // folder, as the next two checks show.
  FileHelper::saveFile(".\\System\\X.dat", "new", {});
  EXPECT_EQ("new", readFile("system/x.dat"));
  EXPECT_FALSE(std::filesystem::exists("System"));
}

TEST_F(FileHelperTest, FileExistsIsFalseForMissingFilesAndFolders) {
  EXPECT_FALSE(FileHelper::fileExists("missing.dat"));
  std::filesystem::create_directory("folder");
  // A folder does not count: fileExists is false for it.
  EXPECT_FALSE(FileHelper::fileExists("folder"));
}

TEST_F(FileHelperTest, MessagesHaveTheFixedLayout) {
  writeFile("three", "abc");
  EXPECT_EQ(expectedMessage("An error occurred when trying to open the file for reading.",
                            "missing.dat", "The system cannot find the file specified.",
                            "basic_ios::clear: iostream error"),
            messageOf([] { FileHelper::loadFile("missing.dat"); }));
  EXPECT_EQ(expectedMessage("Tried to read a larger number of bytes from a file that it "
                            "contained. Tried to read : 5 File size: 3",
                            "three", "The operation completed successfully.", "None."),
            messageOf([] {
              // Zeroing the last error makes the system text the success message and the stream
              // part "None.". The open worked; only the 5-byte request exceeds the 3-byte file.
              SetLastError(0);
              FileHelper::loadFile("three", 5);
            }));
  // Opening a stream on a missing file gives the same message as loadFile.
  EXPECT_EQ(expectedMessage("An error occurred when trying to open the file for reading.",
                            "missing.dat", "The system cannot find the file specified.",
                            "basic_ios::clear: iostream error"),
            messageOf([] { IFStreamImpl("missing.dat", std::ios::binary); }));
}

// A missing file throws CouldNotLoadFileException from loadFile, but IStreamException from the
// stream constructor and from fileSize.
TEST_F(FileHelperTest, ExceptionClassesFollowTheCaller) {
  EXPECT_THROW(FileHelper::loadFile("missing"), CouldNotLoadFileException);
  EXPECT_THROW(IFStreamImpl("missing", std::ios::binary), IStreamException);
  EXPECT_THROW(FileHelper::saveFile("no-such-dir/x", "x", {}), CouldNotSaveFileException);
  EXPECT_THROW(FileHelper::fileSize("missing"), IStreamException);
}

TEST_F(FileHelperTest, SaveIntoMissingFolderNamesTheWriteOpen) {
  const std::string message = messageOf([] { FileHelper::saveFile("no-such-dir\\x", "x", {}); });
  EXPECT_EQ(0u, message.find("An error occurred when trying to open the file for writing.\n"
                             "Filename: 'no-such-dir\\x'."))
      << message;
  // As on Windows, a missing folder on the way is a missing path, not a missing file.
  EXPECT_NE(std::string::npos, message.find("The system cannot find the path specified."));
  EXPECT_NE(std::string::npos,
            messageOf([] { FileHelper::loadFile("no-such-dir\\x"); })
                .find("The system cannot find the path specified."));
}

TEST_F(FileHelperTest, FailedWriteLeavesTheOldFileWhole) {
  writeFile("hosts", "127.0.0.1 localhost\n");
  // A file size limit makes the write fail part-way, as a full disk would.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 4096;
  // With SIGXFSZ ignored, passing the 4096-byte soft limit makes the write fail with an error
  // instead of ending the process.
  setrlimit(RLIMIT_FSIZE, &small);
  const std::string message =
      messageOf([] { FileHelper::saveFile("hosts", std::string(100000, 'x'), {}); });
  // The old limit is restored before any check, so later writes are not cut short.
  setrlimit(RLIMIT_FSIZE, &old);

  EXPECT_EQ(0u, message.find("An error occurred while trying to save the file.\n")) << message;
  EXPECT_NE(std::string::npos,
            message.find("The file size exceeds the limit allowed and cannot be saved."));
  EXPECT_EQ("127.0.0.1 localhost\n", readFile("hosts"));
  // Only "hosts" is in the folder: the failed save left no temporary file behind.
  EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator("."),
                             std::filesystem::directory_iterator()));
}

TEST_F(FileHelperTest, SaveReplacesWholeAndKeepsPermissions) {
  writeFile("f", std::string(1000, 'o'));
  std::filesystem::permissions("f", std::filesystem::perms::owner_read |
                                        std::filesystem::perms::owner_write |
                                        std::filesystem::perms::group_read);
  // A shorter save leaves no trailing 'o' bytes, so the file is replaced whole, and the mode set
  // above survives.
  FileHelper::saveFile("f", "short", {});
  EXPECT_EQ("short", readFile("f"));
  EXPECT_EQ(std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read,
            std::filesystem::status("f").permissions());
  // With std::ios::app the data goes after the existing content.
  FileHelper::saveFile("f", "+more", std::ios::app);
  EXPECT_EQ("short+more", readFile("f"));
}

TEST_F(FileHelperTest, SaveThroughALinkReplacesItsTarget) {
  writeFile("target", "old");
  std::filesystem::create_symlink("target", "link");
  // The link stays a link, and its target gets the new content.
  FileHelper::saveFile("link", "new", {});
  EXPECT_TRUE(std::filesystem::is_symlink("link"));
  EXPECT_EQ("new", readFile("target"));
}

TEST_F(FileHelperTest, FileOperationObjectsForward) {
  const io::file::FileSaverImpl saver;
  const io::file::FileLoaderImpl loader;
  const io::file::FileExistsCheckerImpl exists;
  // The file is absent, then saved with NULs, then present and read back byte for byte.
  EXPECT_FALSE(exists.fileExists("x"));
  saver.saveFile("x", withNuls, {});
  EXPECT_TRUE(exists.fileExists("x"));
  EXPECT_EQ(withNuls, loader.loadFile("x"));
}

TEST_F(FileHelperTest, StreamReadsSizesAndEnds) {
  writeFile("f", withNuls);
  IFStreamImpl stream("f", std::ios::binary);
  EXPECT_EQ(6, stream.size());
  EXPECT_FALSE(stream.eof());
  // A count of 0 reads everything left: all six bytes, after which eof is true.
  EXPECT_EQ(withNuls, stream.read(0));
  EXPECT_TRUE(stream.eof());
  EXPECT_EQ(6, stream.size());

  IFStreamImpl partial("f", std::ios::binary);
  EXPECT_EQ("a", partial.read(1));
  EXPECT_EQ(6, partial.size());  // the whole length, wherever the position is
  EXPECT_EQ(std::string("\0b", 2), partial.read(2));
  // Four bytes are requested with three left. The message reports the whole file size, 6, not the
  // bytes remaining.
  const std::string message = messageOf([&] { partial.read(4); });
  EXPECT_EQ(0u, message.find("Tried to read a larger number of bytes from a file that it "
                             "contained. Tried to read : 4 File size: 6\n"))
      << message;
  // The failed read did not move the position, so the three remaining bytes are still there.
  EXPECT_EQ(std::string("\0\0c", 3), partial.read(3));
  EXPECT_TRUE(partial.eof());
}

TEST_F(FileHelperTest, MemoryStreamRefusesReadsPastItsEnd) {
  io::file::TestStreamImpl stream(withNuls);
  EXPECT_EQ(6, stream.size());
  EXPECT_EQ("a", stream.read(1));
  // Asking for 6 with 5 left throws and writes a report naming the failed condition to
  // assertion.txt in the current folder.
  EXPECT_THROW(stream.read(6), IStreamException);
  EXPECT_EQ(std::string("\0b\0\0c", 5), stream.read(5));
  EXPECT_TRUE(stream.eof());
  EXPECT_NE(std::string::npos,
            readFile("assertion.txt").find("Message: _pos + numberOfBytes <= _data.end()\n"));

  io::file::TestStreamImpl whole(withNuls);
  // As with the file stream, a count of 0 returns the whole content.
  EXPECT_EQ(withNuls, whole.read(0));
}

}  // namespace
