// Failures of loading or releasing window icons.
#pragma once

#include "exceptions/Exception.h"

namespace windows::graphics {

class IconHolderException : public exceptions::BasicException {
 public:
  using BasicException::BasicException;
};

}  // namespace windows::graphics
