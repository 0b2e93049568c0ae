// The CryptoAPI PUBLICKEYBLOB of an RSA key, the format of "publickey.dat".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace encryption::pki {

class PublicKeyBlob {
 public:
  // Key sizes accepted, in bits; the modulus takes bitLength / 8 bytes. Smaller RSA keys
  // can be factored cheaply: a signature made with one proves nothing.
  static constexpr std::uint32_t minimumBits = 1024;
  static constexpr std::uint32_t maximumBits = 16384;

  // The key in blob, or nothing when blob does not start with a well-formed RSA public key
  // blob: header (PUBLICKEYBLOB, version 2, CALG_RSA_KEYX or CALG_RSA_SIGN), magic "RSA1",
  // a bit length within the limits and a multiple of 8, an odd modulus whose top byte is
  // not zero, and an odd exponent above 1. Bytes after the modulus are ignored, as
  // CryptImportKey ignores them (a key file with a trailing line break still imports).
  static std::optional<PublicKeyBlob> parse(std::string_view blob);

  // The blob of the key with modulus (big-endian, no leading zero byte) and exponent,
  // as CALG_RSA_KEYX. Nothing when the key is out of the limits above.
  static std::optional<std::string> build(std::string_view modulus, std::uint32_t exponent);

  // The modulus, big-endian, bitLength() / 8 bytes.
  const std::string& modulus() const { return _modulus; }
  std::uint32_t exponent() const { return _exponent; }
  std::uint32_t bitLength() const { return _bitLength; }

 private:
  PublicKeyBlob(std::string modulus, std::uint32_t exponent, std::uint32_t bitLength);

  std::string _modulus;
  std::uint32_t _exponent;
  std::uint32_t _bitLength;
};

}  // namespace encryption::pki
