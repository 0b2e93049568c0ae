// Creates one directory level; the fix run makes its log folder with it.
#pragma once

#include <string>

namespace windows::file {

class DirectoryCreator {
 public:
  virtual ~DirectoryCreator() = default;
  // Creates the directory path (its parent must exist). An existing directory is success.
  // Throws CouldNotCreateDirectoryException.
  virtual void createDirectory(const std::string& path) const = 0;
};

class DirectoryCreatorImpl : public DirectoryCreator {
 public:
  void createDirectory(const std::string& path) const override;
};

}  // namespace windows::file
