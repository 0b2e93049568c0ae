// The check of a detached definitions signature: RSA PKCS #1 v1.5 over SHA-1.
#pragma once

#include "encryption/pki/SignatureCheck.h"

namespace encryption::pki {

class MsCheckSignature : public SignatureCheck {
 public:
  // publicKey holds a PUBLICKEYBLOB; signature the RSA signature least significant byte
  // first. The signature is accepted only when s^e mod n is, byte for byte, the one
  // PKCS #1 v1.5 block of data's SHA-1 hash: a signature of another length, one not below
  // the modulus or one whose block differs anywhere (padding, DER encoding, trailing
  // bytes) gives false with the last error NTE_BAD_SIGNATURE. Throws SignatureException
  // for a malformed key blob or a failure of the library itself. Any thread may call it.
  bool check(io::IStream& publicKey, const std::vector<char>& data,
             io::IStream& signature) const override;
};

}  // namespace encryption::pki
