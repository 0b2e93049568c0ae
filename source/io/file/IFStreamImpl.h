// An input stream over one file, with every stream error thrown as IStreamException.
#pragma once

#include <fstream>
#include <string>

#include "io/IStream.h"
#include "io/file/FileExceptions.h"

namespace io::file {

class IFStreamImpl : public IStream {
 public:
  // Opens fileName (Windows-style names work) for reading in binary mode with mode's bits
  // added. Throws IStreamException when it cannot be opened. One thread at a time.
  IFStreamImpl(const std::string& fileName, std::ios_base::openmode mode);

  std::string read(std::size_t bytesToRead) override;
  std::int64_t size() override;
  bool eof() override;

 private:
  std::string _fileName;
  std::ifstream _stream;
};

}  // namespace io::file
