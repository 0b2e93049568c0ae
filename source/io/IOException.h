// Base of every input and output failure.
#pragma once

#include "exceptions/Exception.h"

namespace io {

class IOException : public exceptions::BasicException {
 public:
  using BasicException::BasicException;
};

}  // namespace io
