// The one layout of every file error message.
#pragma once

#include <cstddef>
#include <string>

namespace io::file {

// The largest file that is read, and the largest byte string that is written.
constexpr std::size_t maxFileSize = 2147483647;

// firstLine, the file name, the current directory, the system's text for the thread's
// last error (read now) and the stream library's error text, or "None.".
std::string fileErrorMessage(const std::string& firstLine, const std::string& fileName,
                             const std::string& streamError = "None.");

// The first line for a read of more bytes than the file holds.
std::string readPastEndLine(std::size_t requested, std::int64_t size);
// The first line for a file larger than maxFileSize.
std::string fileTooBigLine(std::size_t size);
// The first line for data larger than maxFileSize, refused by a save.
std::string dataTooBigLine(std::size_t size);

}  // namespace io::file
