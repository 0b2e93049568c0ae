// RSA key generation and the PEM and PUBLICKEYBLOB forms of a key, over OpenSSL.
#include "encryption/pki/RsaKeyPair.h"

#include <openssl/core_names.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <optional>
#include <utility>

#include "encryption/pki/PublicKeyBlob.h"
#include "encryption/pki/SignatureException.h"

namespace encryption::pki {
namespace {

// Appends the oldest queued OpenSSL error, which also empties the queue. Later messages therefore
// do not pick up stale errors.
[[noreturn]] void fail(const std::string& text) {
  throw SignatureException(text + " OpenSSL: " + openSslError() + ".");
}

// A private key file is never encrypted here; refusing a pass phrase keeps OpenSSL from
// asking for one on the terminal.
int noPassphrase(char*, int, int, void*) { return 0; }

// Returns a copy of the named key number, owned by the result and freed with BN_free.
BigNumber keyNumber(EVP_PKEY* key, const char* name) {
  BIGNUM* number = nullptr;
  if (!EVP_PKEY_get_bn_param(key, name, &number)) fail("Could not read the public key's numbers.");
  return BigNumber(number);
}

}  // namespace

RsaKeyPair::RsaKeyPair(Key key) : _key(std::move(key)) {}

RsaKeyPair RsaKeyPair::generate(std::uint32_t bits) {
  // These are the same limits that PublicKeyBlob applies. This way, any generated key can also be
  // written as a public key blob.
  if (bits % 8 != 0 || bits < minimumBits || bits > maximumBits) {
    throw SignatureException("The key size must be a multiple of 8 from " +
                             std::to_string(minimumBits) + " to " + std::to_string(maximumBits) +
                             " bits, not " + std::to_string(bits) + ".");
  }
  KeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  EVP_PKEY* generated = nullptr;
  if (!context || EVP_PKEY_keygen_init(context.get()) <= 0 ||
      EVP_PKEY_CTX_set_rsa_keygen_bits(context.get(), static_cast<int>(bits)) <= 0 ||
      EVP_PKEY_generate(context.get(), &generated) <= 0) {
    // fail never returns, so a key is wrapped only after generation succeeded.
    fail("Could not generate an RSA key of " + std::to_string(bits) + " bits.");
  }
  return RsaKeyPair(Key(generated));
}

RsaKeyPair RsaKeyPair::fromPrivateKeyPem(const std::string& pem) {
  // The memory BIO reads pem's bytes in place, and pem outlives it within this call.
  Bio source(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  // With a callback that supplies no pass phrase, an encrypted PEM key cannot be read and ends in
  // the failure below.
  Key key(source ? PEM_read_bio_PrivateKey(source.get(), nullptr, noPassphrase, nullptr) : nullptr);
  if (!key) fail("Could not read an unencrypted PEM private key.");
  if (!EVP_PKEY_is_a(key.get(), "RSA")) {
    throw SignatureException("The private key is not an RSA key.");
  }
  // Only the lower limit is checked here. A key above PublicKeyBlob::maximumBits is accepted, and
  // publicKeyBlob throws for it later.
  const int bits = EVP_PKEY_get_bits(key.get());
  if (bits < static_cast<int>(minimumBits)) {
    throw SignatureException("The private key has " + std::to_string(bits) + " bits; keys under " +
                             std::to_string(minimumBits) + " bits can be factored cheaply and are refused.");
  }
  return RsaKeyPair(std::move(key));
}

std::string RsaKeyPair::privateKeyPem() const {
  Bio target(BIO_new(BIO_s_mem()));
  if (!target || !PEM_write_bio_PrivateKey(target.get(), _key.get(), nullptr, nullptr, 0, nullptr,
                                           nullptr)) {
    fail("Could not write the private key.");
  }
  char* text = nullptr;
  // text points into the BIO's own buffer, so it is copied into the string before target is freed.
  const long length = BIO_get_mem_data(target.get(), &text);
  return std::string(text, static_cast<std::size_t>(length));
}

std::string RsaKeyPair::publicKeyBlob() const {
  const BigNumber modulus = keyNumber(_key.get(), OSSL_PKEY_PARAM_RSA_N);
  const BigNumber exponent = keyNumber(_key.get(), OSSL_PKEY_PARAM_RSA_E);
  // BN_num_bytes gives the minimal big-endian length, with no leading zero byte, as build
  // requires. A 2048-bit modulus gives 256 bytes.
  std::string modulusBytes(static_cast<std::size_t>(BN_num_bytes(modulus.get())), '\0');
  BN_bn2bin(modulus.get(), reinterpret_cast<unsigned char*>(modulusBytes.data()));
  // When an exponent is wider than 32 bits, including one too wide for a machine word, the
  // comparison below fails. In that case the blob is left empty.
  const BN_ULONG exponentWord = BN_get_word(exponent.get());
  const std::optional<std::string> blob =
      exponentWord <= 0xFFFFFFFFu
          ? PublicKeyBlob::build(modulusBytes, static_cast<std::uint32_t>(exponentWord))
          : std::nullopt;
  if (!blob) {
    throw SignatureException("The key does not fit a public key blob: the modulus must have " +
                             std::to_string(PublicKeyBlob::minimumBits) + " to " +
                             std::to_string(PublicKeyBlob::maximumBits) +
                             " bits and the exponent 32 bits at most.");
  }
  return *blob;
}

}  // namespace encryption::pki
