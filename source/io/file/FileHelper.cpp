// Whole-file operations over the standard file streams.
#include "io/file/FileHelper.h"

#include <filesystem>
#include <fstream>
#include <random>

#include "io/file/FileErrorMessage.h"
#include "io/file/IFStreamImpl.h"
#include "io/file/InputFile.h"
#include "platform/NativePath.h"
#include "platform/win32.h"

namespace io::file {
namespace {

const char* const openForWritingLine = "An error occurred when trying to open the file for writing.";
const char* const writeLine = "An error occurred while trying to save the file.";

std::string temporaryNameBeside(const std::string& target) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".~%016llx", static_cast<unsigned long long>(random()));
  return target + suffix;
}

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

// Writes data to a temporary file beside target and renames it over target. False when
// that way is closed here (no new file can be made in the folder, or the target cannot
// be replaced, as a bind-mounted file cannot); throws when the data could not be written.
bool replaceWhole(const std::string& fileName, const std::string& target, const std::string& data,
                  std::ios_base::openmode mode) {
  const std::string temporary = temporaryNameBeside(target);
  std::ofstream out(temporary, std::ios::out | std::ios::binary | std::ios::trunc | mode);
  if (!out.is_open()) return false;
  std::error_code ec;
  const auto existing = std::filesystem::status(target, ec);
  if (!ec) std::filesystem::permissions(temporary, existing.permissions(), ec);

  std::string error;
  if (!writeAll(out, data, error)) {
    const DWORD writeError = GetLastError();
    DeleteFileA(temporary.c_str());
    SetLastError(writeError);
    throw CouldNotSaveFileException(fileErrorMessage(writeLine, fileName, error));
  }
  if (!MoveFileExA(temporary.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileA(temporary.c_str());
    return false;
  }
  return true;
}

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
  if (!writeAll(out, data, error)) {
    throw CouldNotSaveFileException(fileErrorMessage(writeLine, fileName, error));
  }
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
    throw CouldNotSaveFileException(fileErrorMessage(
        "Could not save the file because the data size was too big. The data size is " +
            std::to_string(data.size()) + ". The data cannot be bigger than " +
            std::to_string(maxFileSize) + " bytes.",
        fileName));
  }
  std::string target = platform::nativePath(fileName);
  // Replace what a link points at, not the link.
  std::error_code ec;
  if (std::filesystem::is_symlink(target, ec)) {
    const auto resolved = std::filesystem::canonical(target, ec);
    if (!ec) target = resolved.string();
  }
  if ((mode & std::ios::app) == 0 && replaceWhole(fileName, target, data, mode)) return;
  writeInPlace(fileName, target, data, mode);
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
