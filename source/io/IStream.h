// A byte input stream that the engine can be handed: a file, or bytes in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace io {

class IStream {
 public:
  virtual ~IStream() = default;
  // The next bytesToRead bytes (0: as many as the stream's size) as a byte string that
  // may hold NULs. Throws io::file::IStreamException when the stream has fewer.
  virtual std::string read(std::size_t bytesToRead) = 0;
  // The stream's whole length in bytes, wherever the read position is.
  virtual std::int64_t size() = 0;
  // Whether the read position is at the end.
  virtual bool eof() = 0;
};

}  // namespace io
