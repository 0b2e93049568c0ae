// The single-operation objects through which the engine and the update procedure reach
// whole files, so that tests can hand in others.
#pragma once

#include <ios>
#include <string>

#include "io/file/FileHelper.h"

namespace io::file {

class FileLoader {
 public:
  virtual ~FileLoader() = default;
  // The file's first bytesToRead bytes (0: all). Throws CouldNotLoadFileException.
  virtual std::string loadFile(const std::string& fileName, std::size_t bytesToRead = 0) const = 0;
};

class FileSaver {
 public:
  virtual ~FileSaver() = default;
  // Writes data as the file. Throws CouldNotSaveFileException.
  virtual void saveFile(const std::string& fileName, const std::string& data,
                        std::ios_base::openmode mode) const = 0;
};

class FileExistsChecker {
 public:
  virtual ~FileExistsChecker() = default;
  virtual bool fileExists(const std::string& fileName) const = 0;
};

class FileLoaderImpl : public FileLoader {
 public:
  std::string loadFile(const std::string& fileName, std::size_t bytesToRead = 0) const override {
    return FileHelper::loadFile(fileName, bytesToRead);
  }
};

class FileSaverImpl : public FileSaver {
 public:
  void saveFile(const std::string& fileName, const std::string& data,
                std::ios_base::openmode mode) const override {
    FileHelper::saveFile(fileName, data, mode);
  }
};

class FileExistsCheckerImpl : public FileExistsChecker {
 public:
  bool fileExists(const std::string& fileName) const override {
    return FileHelper::fileExists(fileName);
  }
};

}  // namespace io::file
