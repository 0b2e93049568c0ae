// Failures of the engine, its definitions and the update procedure.
#pragma once

#include "exceptions/Exception.h"

namespace com::dravix::products::vestrel {

class VestrelEngineException : public exceptions::BasicException {
 public:
  using BasicException::BasicException;
};

class VestrelUpdateException : public VestrelEngineException {
 public:
  using VestrelEngineException::VestrelEngineException;
};

}  // namespace com::dravix::products::vestrel
