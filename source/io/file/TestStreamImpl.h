// An input stream over bytes held in memory: downloaded or already loaded files, and tests.
#pragma once

#include <string>

#include "io/IStream.h"

namespace io::file {

class TestStreamImpl : public IStream {
 public:
  explicit TestStreamImpl(std::string data);

  // Throws IStreamException (after an assertion report) for a read past the end.
  std::string read(std::size_t bytesToRead) override;
  std::int64_t size() override;
  bool eof() override;

 private:
  std::string _data;
  std::size_t _pos = 0;
};

}  // namespace io::file
