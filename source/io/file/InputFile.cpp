// Shared file reading steps.
#include "io/file/InputFile.h"

#include <filesystem>

#include "platform/NativePath.h"
#include "platform/win32.h"

namespace io::file::detail {

bool openForReading(std::ifstream& stream, const std::string& fileName,
                    std::ios_base::openmode mode, std::string& error) {
  const std::string native = platform::nativePath(fileName);
  stream.open(native, std::ios::in | std::ios::binary | mode);
  if (!stream.is_open()) {
    platform::captureFileOpenError(native.c_str());
  } else {
    // A directory opens for reading on POSIX but not on Windows.
    std::error_code ec;
    if (std::filesystem::is_directory(native, ec)) {
      stream.close();
      stream.setstate(std::ios::failbit);
      SetLastError(ERROR_ACCESS_DENIED);
    }
  }
  try {
    // Throws at once when the open failed, giving the stream library's own text.
    stream.exceptions(std::ios::badbit | std::ios::failbit | std::ios::eofbit);
  } catch (const std::ios_base::failure& e) {
    error = e.what();
    return false;
  }
  return true;
}

std::int64_t streamSize(std::ifstream& stream, std::string& error) {
  try {
    const std::streampos current = stream.tellg();
    stream.seekg(0, std::ios::end);
    const std::int64_t sz = stream.tellg();
    stream.seekg(current);
    VESTREL_ASSERT(sz >= 0);
    return sz;
  } catch (const std::ios_base::failure& e) {
    error = e.what();
    return -1;
  }
}

}  // namespace io::file::detail
