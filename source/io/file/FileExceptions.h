// Failures of the whole-file helpers and the file stream.
#pragma once

#include "io/IOException.h"

namespace io::file {

class CouldNotLoadFileException : public IOException {
 public:
  using IOException::IOException;
};

class CouldNotSaveFileException : public IOException {
 public:
  using IOException::IOException;
};

class IStreamException : public IOException {
 public:
  using IOException::IOException;
};

}  // namespace io::file
