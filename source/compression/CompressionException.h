// Failures of compressing or uncompressing definition files.
#pragma once

#include "exceptions/Exception.h"

namespace compression {

class CompressionException : public exceptions::BasicException {
 public:
  using BasicException::BasicException;
};

}  // namespace compression
