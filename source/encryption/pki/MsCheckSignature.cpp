// Signature check over OpenSSL: the key blob parsed here, the RSA step done with big
// numbers, and the whole recovered block compared with the one valid encoding.
#include "encryption/pki/MsCheckSignature.h"

#include <openssl/crypto.h>
#include <openssl/err.h>

#include <algorithm>
#include <string>

#include "encryption/pki/OpenSslHandles.h"
#include "encryption/pki/PublicKeyBlob.h"
#include "encryption/pki/SignatureException.h"
#include "platform/errorresources/SystemErrors.h"
#include "platform/win32.h"

namespace encryption::pki {
namespace {

// DER DigestInfo of a SHA-1 hash, up to the hash itself.
constexpr unsigned char sha1DigestInfo[] = {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2B, 0x0E,
                                            0x03, 0x02, 0x1A, 0x05, 0x00, 0x04, 0x14};
// Byte length of a SHA-1 hash; the computed hash must have exactly this size.
constexpr std::size_t sha1Size = 20;

[[noreturn]] void fail(const std::string& text, DWORD systemError) {
  // The OpenSSL error queue is cleared so its entries do not linger into later calls, and the
  // Windows last error is set before the exception leaves so callers see the matching code.
  ERR_clear_error();
  SetLastError(systemError);
  const std::string systemText =
      platform::errorresources::SystemErrors::map(static_cast<int>(systemError));
  throw SignatureException(text + "\n" + systemText);
}

bool refuse() {
  // A signature that does not verify gives a false return, not an exception; exceptions are kept
  // for failures of the machinery itself.
  SetLastError(NTE_BAD_SIGNATURE);
  return false;
}

// EMSA-PKCS1-v1_5: 00 01 FF..FF 00 DigestInfo hash, blockSize bytes in all.
std::string expectedBlock(std::size_t blockSize, const unsigned char* hash) {
  // For a 128-byte block: tail is 15 + 20 = 35, bytes 2 to 91 stay FF, byte 92 is the 00
  // separator, DigestInfo fills 93 to 107 and the hash 108 to 127. blockSize must exceed tail + 2.
  const std::size_t tail = sizeof sha1DigestInfo + sha1Size;
  std::string block(blockSize, '\xFF');
  block[0] = '\x00';
  block[1] = '\x01';
  block[blockSize - tail - 1] = '\x00';
  std::copy(std::begin(sha1DigestInfo), std::end(sha1DigestInfo), block.end() - tail);
  std::copy(hash, hash + sha1Size, block.end() - sha1Size);
  return block;
}

BigNumber fromBigEndian(const std::string& bytes) {
  // BN_bin2bn with a null target allocates a new number and returns null on failure, which callers
  // test on the resulting BigNumber.
  return BigNumber(BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes.data()),
                             static_cast<int>(bytes.size()), nullptr));
}

}  // namespace

bool MsCheckSignature::check(io::IStream& publicKey, const std::vector<char>& data,
                             io::IStream& signature) const {
  const std::string stepFive =
      "Error during call to 'CryptVerifySignature' in MsCreateSignature.check. Could not verify "
      "the signature.";

  // The provider's part: the SHA-1 implementation and room for the big-number work.
  Digest sha1(EVP_MD_fetch(nullptr, "SHA1", nullptr));
  BigNumberContext numbers(BN_CTX_new());
  if (!sha1 || !numbers) {
    fail("Error during call to 'CryptAcquireContext' in 'MsCheckSignature.check'. Could not get "
         "'MS_DEF_PROV' with type 'PROV_RSA_FULL'. dwFlags is set to 'CRYPT_VERIFYCONTEXT'.",
         NTE_FAIL);
  }

  const std::string blob = publicKey.read(0);
  const std::optional<PublicKeyBlob> key = PublicKeyBlob::parse(blob);
  BigNumber modulus = key ? fromBigEndian(key->modulus()) : nullptr;
  BigNumber exponent(key ? BN_new() : nullptr);
  if (!key || !modulus || !exponent || !BN_set_word(exponent.get(), key->exponent())) {
    // A blob that does not parse is reported as NTE_BAD_DATA; a parsed key that could not be
    // loaded into big numbers is reported as NTE_FAIL.
    fail("Error during call to 'CryptImportKey' in MsCreateSignature.check. Could not import the "
         "public key. Public Key blob size is: " + std::to_string(blob.size()) + " bytes.",
         key ? NTE_FAIL : NTE_BAD_DATA);
  }

  DigestContext hashing(EVP_MD_CTX_new());
  if (!hashing || !EVP_DigestInit_ex(hashing.get(), sha1.get(), nullptr)) {
    fail("Error during call to 'CryptCreateHash' in MsCreateSignature.check. Could not create the "
         "hash object.",
         NTE_FAIL);
  }
  unsigned char hash[EVP_MAX_MD_SIZE];
  unsigned int hashSize = 0;
  if (!EVP_DigestUpdate(hashing.get(), data.data(), data.size()) ||
      !EVP_DigestFinal_ex(hashing.get(), hash, &hashSize) || hashSize != sha1Size) {
    fail("Error during call to 'CryptHashData' in MsCreateSignature.check. Could not calculate the "
         "hash.",
         NTE_FAIL);
  }

  std::string value = signature.read(0);
  const std::size_t blockSize = key->modulus().size();
  // The signature must be exactly as long as the modulus, e.g. 128 bytes for a 1024-bit key; any
  // other length is a plain refusal.
  if (value.size() != blockSize) return refuse();
  std::reverse(value.begin(), value.end());  // CryptoAPI order is least significant first
  BigNumber s = fromBigEndian(value);
  BigNumber recovered(BN_new());
  if (!s || !recovered) fail(stepFive, NTE_FAIL);
  // A value not below the modulus is refused before any exponentiation.
  if (BN_cmp(s.get(), modulus.get()) >= 0) return refuse();
  if (!BN_mod_exp(recovered.get(), s.get(), exponent.get(), modulus.get(), numbers.get())) {
    fail(stepFive, NTE_FAIL);
  }

  std::string block(blockSize, '\0');
  // BN_bn2binpad left-pads with zeros to blockSize, so the leading 00 byte of a valid block
  // survives the conversion.
  if (BN_bn2binpad(recovered.get(), reinterpret_cast<unsigned char*>(block.data()),
                   static_cast<int>(blockSize)) != static_cast<int>(blockSize)) {
    fail(stepFive, NTE_FAIL);
  }
  const std::string expected = expectedBlock(blockSize, hash);
  // The whole recovered block is compared in constant time with the single valid encoding, so no
  // other padding or trailing data can pass.
  if (CRYPTO_memcmp(block.data(), expected.data(), blockSize) != 0) return refuse();
  // Success resets the last error, which refuse and fail otherwise set.
  SetLastError(ERROR_SUCCESS);
  return true;
}

}  // namespace encryption::pki
