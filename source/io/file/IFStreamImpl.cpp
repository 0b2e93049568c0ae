// File input stream.
#include "io/file/IFStreamImpl.h"

#include "io/file/InputFile.h"

namespace io::file {

// The constructor stores the name first, so the error message can quote it; openForReading also
// sets the stream to throw on bad, fail and eof bits.
IFStreamImpl::IFStreamImpl(const std::string& fileName, std::ios_base::openmode mode)
    : _fileName(fileName) {
  std::string error;
  if (!detail::openForReading(_stream, _fileName, mode, error)) {
    throw IStreamException(fileErrorMessage(
        "An error occurred when trying to open the file for reading.", _fileName, error));
  }
}

std::int64_t IFStreamImpl::size() {
  std::string error;
  const std::int64_t sz = detail::streamSize(_stream, error);
  if (sz < 0) {
    throw IStreamException(fileErrorMessage(
        "An error occurred while trying to get the size of the file.", _fileName, error));
  }
  return sz;
}

std::string IFStreamImpl::read(std::size_t bytesToRead) {
  // This is the whole file's length, not what remains; readBytes subtracts the position from it,
  // so a size of 100 at position 40 allows 60 bytes.
  const std::int64_t lastPostion = size();
  std::int64_t currentPosition = 0;
  try {
    currentPosition = _stream.tellg();
  } catch (const std::ios_base::failure& e) {
    throw IStreamException(
        fileErrorMessage("An error occurred while trying to load the file.", _fileName, e.what()));
  }
  return detail::readBytes<IStreamException>(_stream, _fileName, bytesToRead, lastPostion,
                                             currentPosition,
                                             "currentPosition + bytesToRead <= lastPostion");
}

bool IFStreamImpl::eof() {
  try {
    // With eofbit in the exception mask, peek at the end throws instead of returning EOF, so
    // reaching the return means a byte is still there.
    _stream.peek();
    return false;
  } catch (const std::ios_base::failure& e) {
    // Any failure other than reaching the end is a real read error.
    if (!_stream.eof()) {
      throw IStreamException(fileErrorMessage("An error occurred while trying to load the file.",
                                              _fileName, e.what()));
    }
    // Keep the stream usable: only the end was found.
    _stream.clear();
    return true;
  }
}

}  // namespace io::file
