// The publisher's side of the definitions signature: RSA PKCS #1 v1.5 over SHA-1.
#pragma once

#include <vector>

#include "encryption/pki/RsaKeyPair.h"

namespace encryption::pki {

class MsCreateSignature {
 public:
  struct Result {
    std::vector<char> digest;     // the SHA-1 hash of the data
    std::vector<char> signature;  // least significant byte first, as the check reads it
  };

  // Signs data with key. Throws SignatureException.
  Result sign(const RsaKeyPair& key, const std::vector<char>& data) const;
};

}  // namespace encryption::pki
