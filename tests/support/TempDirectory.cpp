// Temporary test directories.
#include "support/TempDirectory.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {

// The current directory is saved before the change so the destructor can go back to it. mkdtemp
// rewrites the XXXXXX in place, so the edited pattern is copied into _path only after it succeeds.
TempDirectory::TempDirectory() : _previous(std::filesystem::current_path()) {
  std::string pattern = (std::filesystem::temp_directory_path() / "vestrel-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  _path = pattern;
  std::filesystem::current_path(_path);
}

// The error_code overloads keep the destructor from throwing. Leaving the directory first means it
// is no longer the current directory when it is removed.
TempDirectory::~TempDirectory() {
  std::error_code ec;
  std::filesystem::current_path(_previous, ec);
  std::filesystem::remove_all(_path, ec);
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A single check after the write covers both a failed open and a failed write.
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream content;
  // Streaming rdbuf copies every byte of the file, in binary mode.
  content << in.rdbuf();
  return content.str();
}

}  // namespace testing_support
