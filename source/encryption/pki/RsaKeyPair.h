// A publisher's RSA key pair: made new or read from its PEM text, written in both forms.
#pragma once

#include <cstdint>
#include <string>

#include "encryption/pki/OpenSslHandles.h"
#include "encryption/pki/PublicKeyBlob.h"

namespace encryption::pki {

class RsaKeyPair {
 public:
  static constexpr std::uint32_t defaultBits = 2048;
  static constexpr std::uint32_t minimumBits = PublicKeyBlob::minimumBits;
  static constexpr std::uint32_t maximumBits = 16384;

  // A new key of bits bits (a multiple of 8 within the limits) and exponent 65537.
  // Throws SignatureException.
  static RsaKeyPair generate(std::uint32_t bits);

  // The key of an unencrypted PEM private key (PKCS #8 or PKCS #1). Throws
  // SignatureException when the text holds no RSA private key, or one of fewer than
  // minimumBits bits.
  static RsaKeyPair fromPrivateKeyPem(const std::string& pem);

  // The private key as unencrypted PKCS #8 PEM text. Throws SignatureException.
  std::string privateKeyPem() const;

  // The public key as a PUBLICKEYBLOB, the bytes of "publickey.dat". Throws
  // SignatureException.
  std::string publicKeyBlob() const;

  // The key for signing; owned by this object.
  EVP_PKEY* key() const { return _key.get(); }

 private:
  explicit RsaKeyPair(Key key);

  Key _key;
};

}  // namespace encryption::pki
