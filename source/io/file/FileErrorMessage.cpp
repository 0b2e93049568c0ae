// Builds file error messages.
#include "io/file/FileErrorMessage.h"

#include <cstdint>

#include "platform/errorresources/SystemErrors.h"
#include "platform/win32.h"
#include "windows/file/CurrentDirectory.h"

namespace io::file {

// Builds the message from firstLine, the file name, the working directory, the system's text for
// the thread's error code and the stream's text, each on its own line.
std::string fileErrorMessage(const std::string& firstLine, const std::string& fileName,
                             const std::string& streamError) {
  // Taken first: asking for the directory is a system call of its own.
  const DWORD lastError = GetLastError();
  std::string directory;
  // When the directory cannot be read, the failure's text takes the directory's place, so a
  // message is still produced instead of a second exception.
  try {
    directory = windows::file::CurrentDirectory::get();
  } catch (const windows::file::GetCurrentDirectoryException& e) {
    directory = "Couldn't get the current directory. Exception: " + e.getMessage();
  }
  // The error code is the one saved before the directory call, so this text describes the failed
  // file operation.
  return firstLine + "\nFilename: '" + fileName + "'.\nCurrent working directory: '" + directory +
         "'.\n" + platform::errorresources::SystemErrors::map(static_cast<int>(lastError)) +
         "\nC++ exception: '" + streamError + "'.";
}

// Gives both numbers as they are. For example, reading 10 bytes from a 4-byte file gives "Tried to
// read : 10 File size: 4".
std::string readPastEndLine(std::size_t requested, std::int64_t size) {
  return "Tried to read a larger number of bytes from a file that it contained. Tried to read : " +
         std::to_string(requested) + " File size: " + std::to_string(size);
}

// For a size of 3000000000 this reads "The file size is 3000000000. The file cannot be bigger than
// 2147483647 bytes."
std::string fileTooBigLine(std::size_t size) {
  return "Could not load the file because the file size was too big. The file size is " +
         std::to_string(size) + ". The file cannot be bigger than " + std::to_string(maxFileSize) +
         " bytes.";
}

// This uses the same limit as reading, which saveFile checks before any file is touched.
std::string dataTooBigLine(std::size_t size) {
  return "Could not save the file because the data size was too big. The data size is " +
         std::to_string(size) + ". The data cannot be bigger than " + std::to_string(maxFileSize) +
         " bytes.";
}

}  // namespace io::file
