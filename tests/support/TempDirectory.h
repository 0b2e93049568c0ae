// A fresh temporary directory for one test, made the current directory while it lives.
#pragma once

#include <filesystem>
#include <string>

namespace testing_support {

class TempDirectory {
 public:
  TempDirectory();
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::filesystem::path& path() const { return _path; }
  // The path of name inside the directory.
  std::string file(const std::string& name) const { return (_path / name).string(); }

 private:
  std::filesystem::path _path;
  std::filesystem::path _previous;
};

// Writes bytes as a file, for fixtures.
void writeFile(const std::string& path, const std::string& bytes);
// Reads a whole file, for checks.
std::string readFile(const std::string& path);

}  // namespace testing_support
