// Reading and writing the PUBLICKEYBLOB layout: BLOBHEADER, RSAPUBKEY, modulus (LSB first).
#include "encryption/pki/PublicKeyBlob.h"

#include <algorithm>
#include <utility>

namespace encryption::pki {
namespace {

constexpr std::uint8_t publicKeyBlobType = 0x06;
constexpr std::uint8_t blobVersion = 2;
constexpr std::uint32_t rsaKeyExchange = 0xA400;  // CALG_RSA_KEYX
constexpr std::uint32_t rsaSignature = 0x2400;    // CALG_RSA_SIGN
constexpr std::string_view rsaPublicMagic = "RSA1";
// BLOBHEADER (type, version, reserved word, algorithm) and RSAPUBKEY (magic, bit
// length, exponent).
constexpr std::size_t headerSize = 8 + 12;

// Reads count bytes at offset, the first one lowest. For example, bytes 00 A4 00 00 at offset 4
// give 0xA400. The caller must ensure offset + count is within bytes and that count is at most 4.
std::uint32_t readLittleEndian(std::string_view bytes, std::size_t offset, std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
  }
  return value;
}

void appendLittleEndian(std::string& bytes, std::uint32_t value, std::size_t count) {
  // Each cast keeps only the low byte of the shifted value, so the bytes go out lowest first.
  for (std::size_t i = 0; i < count; ++i) bytes += static_cast<char>(value >> (8 * i));
}

// The modulus here is big-endian, so front() is the top byte and back() decides parity. A 128-byte
// modulus is 1024 bits and passes the lower limit. front() and back() need a non-empty modulus,
// which both callers check first.
bool plausibleKey(std::string_view modulus, std::uint32_t exponent) {
  const std::size_t bits = modulus.size() * 8;
  return bits >= PublicKeyBlob::minimumBits && bits <= PublicKeyBlob::maximumBits &&
         static_cast<unsigned char>(modulus.front()) != 0 &&
         (static_cast<unsigned char>(modulus.back()) & 1) != 0 && exponent > 1 &&
         (exponent & 1) != 0;
}

}  // namespace

PublicKeyBlob::PublicKeyBlob(std::string modulus, std::uint32_t exponent, std::uint32_t bitLength)
    : _modulus(std::move(modulus)), _exponent(exponent), _bitLength(bitLength) {}

std::optional<PublicKeyBlob> PublicKeyBlob::parse(std::string_view blob) {
  // Rejecting short blobs here also keeps the subtraction at the size check from wrapping below
  // zero.
  if (blob.size() < headerSize) return std::nullopt;
  const std::uint32_t algorithm = readLittleEndian(blob, 4, 4);
  if (static_cast<std::uint8_t>(blob[0]) != publicKeyBlobType ||
      static_cast<std::uint8_t>(blob[1]) != blobVersion ||
      (algorithm != rsaKeyExchange && algorithm != rsaSignature) ||
      blob.substr(8, 4) != rsaPublicMagic) {
    return std::nullopt;
  }
  const std::uint32_t bitLength = readLittleEndian(blob, 12, 4);
  const std::uint32_t exponent = readLittleEndian(blob, 16, 4);
  // The modulus must fit in the bytes after the header. A 2048-bit key needs at least 20 + 256 =
  // 276 bytes. Any further bytes are left unread.
  if (bitLength % 8 != 0 || blob.size() - headerSize < bitLength / 8) return std::nullopt;

  std::string modulus(blob.substr(headerSize, bitLength / 8));
  // The blob stores the modulus least significant byte first. Reversing it gives the big-endian
  // form that plausibleKey and modulus() expect.
  std::reverse(modulus.begin(), modulus.end());
  // A bit length of 0 leaves the modulus empty. Otherwise modulus.size() * 8 equals bitLength, so
  // the size limits apply to the declared length too.
  if (modulus.empty() || !plausibleKey(modulus, exponent)) return std::nullopt;
  return PublicKeyBlob(std::move(modulus), exponent, bitLength);
}

std::optional<std::string> PublicKeyBlob::build(std::string_view modulus, std::uint32_t exponent) {
  if (modulus.empty() || !plausibleKey(modulus, exponent)) return std::nullopt;
  std::string blob;
  blob.reserve(headerSize + modulus.size());
  blob += static_cast<char>(publicKeyBlobType);
  blob += static_cast<char>(blobVersion);
  appendLittleEndian(blob, 0, 2);  // reserved
  appendLittleEndian(blob, rsaKeyExchange, 4);
  blob += rsaPublicMagic;
  // The bit length is derived from the byte count. Because plausibleKey refuses a leading zero
  // byte, this is the modulus's true size.
  appendLittleEndian(blob, static_cast<std::uint32_t>(modulus.size() * 8), 4);
  appendLittleEndian(blob, exponent, 4);
  // Written least significant byte first, the reverse of the big-endian input.
  blob.append(modulus.rbegin(), modulus.rend());
  return blob;
}

}  // namespace encryption::pki
