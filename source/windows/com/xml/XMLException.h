// Failures of the XML document layer.
#pragma once

#include "exceptions/Exception.h"

namespace windows::com::xml {

class XMLException : public exceptions::BasicException {
 public:
  using BasicException::BasicException;
};

}  // namespace windows::com::xml
