// Failure to convert a text between encodings.
#pragma once

#include "exceptions/Exception.h"

namespace util {

class StringHelperException : public exceptions::BasicException {
 public:
  using BasicException::BasicException;
};

}  // namespace util
