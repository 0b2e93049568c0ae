// General exception classes used across the library.
#pragma once

#include "exceptions/Exception.h"

namespace exceptions {

class RuntimeException : public BasicException {
 public:
  using BasicException::BasicException;
};

class IllegalArgumentException : public RuntimeException {
 public:
  using RuntimeException::RuntimeException;
};

// A text that should hold a number does not.
class NumberFormatException : public BasicException {
 public:
  using BasicException::BasicException;
};

class UnexpectedException : public BasicException {
 public:
  using BasicException::BasicException;
};

}  // namespace exceptions
