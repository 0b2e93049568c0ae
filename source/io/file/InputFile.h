// Opening, sizing and reading a file for IFStreamImpl and FileHelper, which differ only
// in the exception class they throw and the wording of one assertion.
#pragma once

#include <fstream>
#include <string>

#include "exceptions/Assertion.h"
#include "io/file/FileErrorMessage.h"

namespace io::file::detail {

// Opens stream on fileName; false with the stream library's error text in error.
bool openForReading(std::ifstream& stream, const std::string& fileName,
                    std::ios_base::openmode mode, std::string& error);

// The file's whole length, keeping the position; -1 with the error text on failure.
std::int64_t streamSize(std::ifstream& stream, std::string& error);

// Reads bytesToRead bytes (0: the whole size) from the current position, throwing
// ExceptionT with the file error messages. A read past the end is also reported as the
// assertion boundCheck.
template <class ExceptionT>
std::string readBytes(std::ifstream& stream, const std::string& fileName, std::size_t bytesToRead,
                      std::int64_t size, std::int64_t currentPosition, const char* boundCheck) {
  const std::size_t available = static_cast<std::size_t>(size - currentPosition);
  if (bytesToRead > available) {
    exceptions::reportAssertion(boundCheck, __FILE__, __LINE__);
    throw ExceptionT(fileErrorMessage(readPastEndLine(bytesToRead, size), fileName));
  }
  const std::size_t n = bytesToRead == 0 ? static_cast<std::size_t>(size) : bytesToRead;
  if (n > maxFileSize) throw ExceptionT(fileErrorMessage(fileTooBigLine(n), fileName));
  std::string buffer(n, '\0');
  try {
    stream.read(buffer.data(), static_cast<std::streamsize>(n));
  } catch (const std::ios_base::failure& e) {
    throw ExceptionT(
        fileErrorMessage("An error occurred while trying to load the file.", fileName, e.what()));
  }
  return buffer;
}

}  // namespace io::file::detail
