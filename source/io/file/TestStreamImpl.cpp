// In-memory input stream.
#include "io/file/TestStreamImpl.h"

#include <utility>

#include "exceptions/Assertion.h"
#include "io/file/FileExceptions.h"

namespace io::file {

TestStreamImpl::TestStreamImpl(std::string data) : _data(std::move(data)) {}

std::string TestStreamImpl::read(std::size_t bytesToRead) {
  // 0 asks for the whole buffer's length from the current position, so it succeeds only while
  // nothing has been read yet, or when the buffer is empty.
  const std::size_t numberOfBytes = bytesToRead == 0 ? _data.size() : bytesToRead;
  // The remaining count _data.size() - _pos cannot underflow, since _pos only grows by amounts
  // this check has allowed.
  if (numberOfBytes > _data.size() - _pos) {
    exceptions::reportAssertion("_pos + numberOfBytes <= _data.end()", __FILE__, __LINE__);
    throw IStreamException("Tried to read a larger number of bytes from a memory stream than it "
                           "contained. Tried to read : " + std::to_string(numberOfBytes) +
                           " Stream size: " + std::to_string(_data.size()) +
                           " Position: " + std::to_string(_pos));
  }
  std::string result = _data.substr(_pos, numberOfBytes);
  // eof turns true once _pos reaches the size.
  _pos += numberOfBytes;
  return result;
}

std::int64_t TestStreamImpl::size() { return static_cast<std::int64_t>(_data.size()); }

bool TestStreamImpl::eof() { return _pos >= _data.size(); }

}  // namespace io::file
