// Failure of the settings store.
#pragma once

#include "exceptions/Exception.h"

namespace util::tinyconfig {

class TinyConfigException : public exceptions::BasicException {
 public:
  using BasicException::BasicException;
};

}  // namespace util::tinyconfig
