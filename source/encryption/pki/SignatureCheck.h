// Checks a detached RSA signature over definition data.
#pragma once

#include <vector>

#include "io/IStream.h"

namespace encryption::pki {

class SignatureCheck {
 public:
  virtual ~SignatureCheck() = default;
  // Reads the public key blob and the signature (least significant byte first) whole.
  // True when the signature is valid for data, false when it is not; throws
  // SignatureException when the check cannot be carried out (a malformed key, say).
  virtual bool check(io::IStream& publicKey, const std::vector<char>& data,
                     io::IStream& signature) const = 0;
};

}  // namespace encryption::pki
