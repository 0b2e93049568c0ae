// Failures of registry access.
#pragma once

#include "exceptions/Exception.h"

namespace windows::registry {

// The base of every registry failure here: catching it also catches each subclass,
// RegFileException included.
class RegistryException : public exceptions::BasicException {
 public:
  using BasicException::BasicException;
};

// Thrown by throwCallFailure for ERROR_ACCESS_DENIED when the operation gives an access-denied
// prefix.
class RegistryAccessDeniedException : public RegistryException {
 public:
  using RegistryException::RegistryException;
};

// Chosen by throwCallFailure for ERROR_FILE_NOT_FOUND when missing is Missing::KEY.
class RegistryKeyNotFoundException : public RegistryException {
 public:
  using RegistryException::RegistryException;
};

class RegistryValueNotFoundException : public RegistryException {
 public:
  using RegistryException::RegistryException;
};

class RegistryUnexpectedTypeException : public RegistryException {
 public:
  using RegistryException::RegistryException;
};

// Thrown by expandEnvironmentStrings for each of its three failures.
class RegistryExpandException : public RegistryException {
 public:
  using RegistryException::RegistryException;
};

}  // namespace windows::registry
