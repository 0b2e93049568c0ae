// Signing definitions over OpenSSL, the result turned into CryptoAPI byte order.
#include "encryption/pki/MsCreateSignature.h"

#include <openssl/rsa.h>

#include "encryption/pki/SignatureException.h"

namespace encryption::pki {

// Hashes data with SHA-1 and signs that hash with PKCS #1 v1.5 padding. The digest is returned as
// well, so that the caller can write both values into the signature text.
MsCreateSignature::Result MsCreateSignature::sign(const RsaKeyPair& key,
                                                  const std::vector<char>& data) const {
  Result result;
  unsigned char hash[EVP_MAX_MD_SIZE];
  unsigned int hashSize = 0;
  // EVP_Digest hashes in one call, and hashSize receives the digest length, which is 20 bytes for
  // SHA-1.
  if (!EVP_Digest(data.data(), data.size(), hash, &hashSize, EVP_sha1(), nullptr)) {
    throw SignatureException("Could not calculate the SHA-1 hash of the data. OpenSSL: " +
                             openSslError() + ".");
  }
  result.digest.assign(hash, hash + hashSize);

  // The context only borrows the key that the RsaKeyPair holds. Freeing the context leaves the key
  // alive.
  KeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, key.key(), nullptr));
  std::size_t signatureSize = 0;
  // Naming SHA-1 as the signature digest makes OpenSSL wrap the hash in its DigestInfo before
  // padding. The final call, given a null buffer, only reports the largest signature size, which
  // is 256 bytes for a 2048-bit key.
  if (!context || EVP_PKEY_sign_init(context.get()) <= 0 ||
      EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) <= 0 ||
      EVP_PKEY_CTX_set_signature_md(context.get(), EVP_sha1()) <= 0 ||
      EVP_PKEY_sign(context.get(), nullptr, &signatureSize, hash, hashSize) <= 0) {
    throw SignatureException("Could not prepare the RSA signature. OpenSSL: " + openSslError() +
                             ".");
  }
  std::vector<unsigned char> signature(signatureSize);
  if (EVP_PKEY_sign(context.get(), signature.data(), &signatureSize, hash, hashSize) <= 0) {
    throw SignatureException("Could not sign the data. OpenSSL: " + openSslError() + ".");
  }
  // OpenSSL writes most significant byte first; the check reads the reverse.
  signature.resize(signatureSize);
  result.signature.assign(signature.rbegin(), signature.rend());
  return result;
}

}  // namespace encryption::pki
