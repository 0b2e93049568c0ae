// Whole-file operations: load, save, exists, size, compare.
#pragma once

#include <cstdint>
#include <ios>
#include <string>

#include "io/file/FileExceptions.h"

namespace io::file {

class FileHelper {
 public:
  // The first bytesToRead bytes of the file (0: all of it), NULs included.
  // Throws CouldNotLoadFileException.
  static std::string loadFile(const std::string& fileName, std::size_t bytesToRead = 0);

  // Writes data as the file in binary mode with mode's bits added. Without
  // std::ios::app the file is replaced whole or not at all: the data goes to a temporary
  // file beside it that is renamed over it once written. Throws CouldNotSaveFileException.
  static void saveFile(const std::string& fileName, const std::string& data,
                       std::ios_base::openmode mode);

  // Whether the file can be opened for reading.
  static bool fileExists(const std::string& fileName);

  // The file's length in bytes. Throws IStreamException.
  static std::int64_t fileSize(const std::string& fileName);

  // Whether both files hold the same bytes. Throws CouldNotLoadFileException.
  static bool filesEqual(const std::string& first, const std::string& second);

  // Creates the file empty, or empties it. Throws CouldNotSaveFileException.
  static bool createEmptyFile(const std::string& fileName);
};

}  // namespace io::file
