// Whole-file operations over the standard file streams.
#include "io/file/FileHelper.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <utility>
#include <vector>

#include "io/file/FileErrorMessage.h"
#include "io/file/IFStreamImpl.h"
#include "io/file/InputFile.h"
#include "platform/NativePath.h"
#include "platform/win32.h"

namespace io::file {
namespace {

const char* const openForWritingLine = "An error occurred when trying to open the file for writing.";
const char* const writeLine = "An error occurred while trying to save the file.";
constexpr auto privateFile = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
const char* const keepCopyLine = "Could not keep a copy of the file's content before writing it in place.";

// A new name beside path that says which program and which process made the file, so
// that one left behind by a crash can be told from the user's own files.
std::string nameBeside(const std::string& path, const char* purpose) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  char suffix[80];
  std::snprintf(suffix, sizeof suffix, ".vestrel-%s-%lu-%016llx", purpose,
                static_cast<unsigned long>(GetCurrentProcessId()),
                static_cast<unsigned long long>(random()));
  return path + suffix;
}

// The stream library's own text for an open it refuses, for a refusal decided before
// opening (so that the message reads as the refused open's would).
std::string refusedOpenText() {
  std::ofstream unopened;
  unopened.setstate(std::ios::failbit);
  try {
    unopened.exceptions(std::ios::failbit);
  } catch (const std::ios_base::failure& e) {
    return e.what();
  }
  return "None.";
}

// A file of ours that every way out removes unless it was put in place.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string path) : _path(std::move(path)) {}
  ~TemporaryFile() {
    if (_kept) return;
    // The caller's message reads the last error after this.
    const DWORD error = GetLastError();
    DeleteFileA(_path.c_str());
    SetLastError(error);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const std::string& path() const { return _path; }
  void keep() { _kept = true; }

 private:
  std::string _path;
  bool _kept = false;
};

// Writes data through an opened stream; the stream library's error text on failure.
bool writeAll(std::ofstream& out, const std::string& data, std::string& error) {
  try {
    out.exceptions(std::ios::badbit | std::ios::failbit);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    out.close();
    return true;
  } catch (const std::ios_base::failure& e) {
    platform::captureCrtError();
    error = e.what();
    return false;
  }
}

// Writes data to a temporary file beside target and renames it over target, with the
// replaced file's owner, group and mode. False when that way is closed here (no new file
// can be made in the folder, the owner cannot be kept, or the target cannot be replaced,
// as a bind-mounted file cannot); throws when the data could not be written.
bool replaceWhole(const std::string& fileName, const std::string& target, const std::string& data,
                  std::ios_base::openmode mode, bool privateCopy = false) {
  TemporaryFile temporary(nameBeside(target, "temp"));
  std::ofstream out(temporary.path(), std::ios::out | std::ios::binary | std::ios::trunc | mode);
  if (!out.is_open()) return false;
  std::error_code ec;
  const bool replacing = !privateCopy && std::filesystem::exists(target, ec);
  // Readable by nobody else until it has the replaced file's own permissions; a kept copy
  // stays so, as it may hold what only the file's owner may read.
  if (replacing || privateCopy) {
    std::filesystem::permissions(temporary.path(), privateFile, ec);
    if (ec) return false;
  }
  std::string error;
  if (!writeAll(out, data, error)) {
    throw CouldNotSaveFileException(fileErrorMessage(writeLine, fileName, error));
  }
  if (replacing && !platform::copyFileOwnership(target.c_str(), temporary.path().c_str())) return false;
  if (!MoveFileExA(temporary.path().c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return false;
  }
  temporary.keep();
  return true;
}

// Truncates target and writes data into it; the data is on disk when this returns.
void writeInPlace(const std::string& fileName, const std::string& target, const std::string& data,
                  std::ios_base::openmode mode) {
  std::ofstream out(target, std::ios::out | std::ios::binary | mode);
  if (!out.is_open()) platform::captureFileOpenError(target.c_str());
  try {
    // Throws at once when the open failed, giving the stream library's own text.
    out.exceptions(std::ios::badbit | std::ios::failbit);
  } catch (const std::ios_base::failure& e) {
    throw CouldNotSaveFileException(fileErrorMessage(openForWritingLine, fileName, e.what()));
  }
  std::string error;
  if (!writeAll(out, data, error) || !platform::flushFile(target.c_str())) {
    throw CouldNotSaveFileException(fileErrorMessage(writeLine, fileName, error.empty() ? "None." : error));
  }
}

// A complete copy of target's content, beside it or else in the temporary folder; its path.
std::string keepCopy(const std::string& fileName, const std::string& target) {
  std::string content;
  try {
    content = FileHelper::loadFile(target);
  } catch (const CouldNotLoadFileException&) {
    throw CouldNotSaveFileException(fileErrorMessage(keepCopyLine, fileName));
  }
  const std::filesystem::path name = std::filesystem::path(target).filename();
  std::error_code ec;
  const std::filesystem::path temporaryFolder = std::filesystem::temp_directory_path(ec);
  std::vector<std::string> places{nameBeside(target, "kept")};
  if (!ec) places.push_back(nameBeside((temporaryFolder / name).string(), "kept"));
  for (const std::string& place : places) {
    if (replaceWhole(place, place, content, {}, true)) return place;
  }
  throw CouldNotSaveFileException(fileErrorMessage(keepCopyLine, fileName));
}

// Writes data over target in place, which keeps the file itself (its owner, its other
// names, a bind mount), with a copy of the old content kept until the new one is on disk.
// On failure the old content is written back; when even that fails, the copy stays and the
// message says where it is.
void writeInPlaceKeepingCopy(const std::string& fileName, const std::string& target, const std::string& data,
                             std::ios_base::openmode mode) {
  const std::string copy = keepCopy(fileName, target);
  try {
    writeInPlace(fileName, target, data, mode);
  } catch (const CouldNotSaveFileException& e) {
    std::string message = e.getMessage();
    try {
      writeInPlace(fileName, target, FileHelper::loadFile(copy), {});
      DeleteFileA(copy.c_str());
    } catch (const IOException&) {
      message += "\nThe file's previous content is kept in '" + copy + "'.";
    }
    throw CouldNotSaveFileException(message);
  }
  DeleteFileA(copy.c_str());
}

}  // namespace

std::string FileHelper::loadFile(const std::string& fileName, std::size_t bytesToRead) {
  std::ifstream stream;
  std::string error;
  if (!detail::openForReading(stream, fileName, {}, error)) {
    throw CouldNotLoadFileException(fileErrorMessage(
        "An error occurred when trying to open the file for reading.", fileName, error));
  }
  const std::int64_t filesize = detail::streamSize(stream, error);
  if (filesize < 0) {
    throw CouldNotLoadFileException(fileErrorMessage(
        "An error occurred while trying to get the size of the file.", fileName, error));
  }
  return detail::readBytes<CouldNotLoadFileException>(stream, fileName, bytesToRead, filesize, 0,
                                                      "bytesToRead <= filesize");
}

void FileHelper::saveFile(const std::string& fileName, const std::string& data,
                          std::ios_base::openmode mode) {
  if (data.size() > maxFileSize) {
    throw CouldNotSaveFileException(fileErrorMessage(dataTooBigLine(data.size()), fileName));
  }
  std::string target = platform::nativePath(fileName);
  // Replace what a link points at, not the link.
  std::error_code ec;
  if (std::filesystem::is_symlink(target, ec)) {
    const auto resolved = std::filesystem::canonical(target, ec);
    if (!ec) target = resolved.string();
  }
  // A rename needs only the folder's permission; the file's own decides, as an open would.
  if (!platform::mayWriteFile(target.c_str())) {
    throw CouldNotSaveFileException(fileErrorMessage(openForWritingLine, fileName, refusedOpenText()));
  }
  if ((mode & std::ios::app) != 0) {
    writeInPlace(fileName, target, data, mode);
    return;
  }
  // 0: no file yet. A file with several names would be split from the others by a rename.
  const DWORD names = platform::fileLinkCount(target.c_str());
  if (names <= 1 && replaceWhole(fileName, target, data, mode)) return;
  if (names == 0) {
    writeInPlace(fileName, target, data, mode);
    return;
  }
  writeInPlaceKeepingCopy(fileName, target, data, mode);
}

bool FileHelper::fileExists(const std::string& fileName) {
  std::ifstream stream;
  std::string error;
  return detail::openForReading(stream, fileName, {}, error);
}

std::int64_t FileHelper::fileSize(const std::string& fileName) {
  return IFStreamImpl(fileName, std::ios::binary).size();
}

bool FileHelper::filesEqual(const std::string& first, const std::string& second) {
  return loadFile(first) == loadFile(second);
}

bool FileHelper::createEmptyFile(const std::string& fileName) {
  saveFile(fileName, std::string(), {});
  return true;
}

}  // namespace io::file
