// Failures inside the signature check itself (provider, key import).
#pragma once

#include "exceptions/Exception.h"

namespace encryption::pki {

class SignatureException : public exceptions::BasicException {
 public:
  using BasicException::BasicException;
};

}  // namespace encryption::pki
