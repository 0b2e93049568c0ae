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

  // Writes data as the file in binary mode with mode's bits added. Refuses, as an open
  // would, a file this process may not write. Without std::ios::app the file is replaced
  // whole or not at all: the data goes to a temporary file beside it, given the old file's
  // owner, group and mode, and renamed over it once written. Where a rename would change
  // the file itself (it has several names, its owner cannot be kept, or it cannot be
  // replaced, as a bind-mounted file cannot) the data is written in place instead, with a
  // copy of the old content kept beside it until the new content is on disk; a failed
  // write puts the old content back, or names the copy in the message. Throws
  // CouldNotSaveFileException.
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
