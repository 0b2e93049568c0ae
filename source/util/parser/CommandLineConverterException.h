// Failure to split the program's command line.
#pragma once

#include "exceptions/GeneralExceptions.h"

namespace util::parser {

class CommandLineConverterException : public exceptions::IllegalArgumentException {
 public:
  using IllegalArgumentException::IllegalArgumentException;
};

}  // namespace util::parser
