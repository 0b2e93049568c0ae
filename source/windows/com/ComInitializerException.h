// Failure to initialise COM on a thread.
#pragma once

#include "exceptions/Exception.h"

namespace windows::com {

class ComInitializerException : public exceptions::BasicException {
 public:
  using BasicException::BasicException;
};

}  // namespace windows::com
