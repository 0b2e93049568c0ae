// Failures of internet downloads.
#pragma once

#include "exceptions/Exception.h"

namespace windows::internet {

class InternetSessionException : public exceptions::BasicException {
 public:
  using BasicException::BasicException;
};

// The download was closed from another thread.
class CancelledException : public InternetSessionException {
 public:
  using InternetSessionException::InternetSessionException;
};

}  // namespace windows::internet
