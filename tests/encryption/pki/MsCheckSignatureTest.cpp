// The signature check: what it accepts, everything near it that it must refuse, and the
// key blobs it cannot import.
#include <gtest/gtest.h>

#include <openssl/bn.h>
#include <openssl/evp.h>

#include <openssl/rsa.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "SigningTestData.h"
#include "encryption/pki/MsCheckSignature.h"
#include "encryption/pki/MsCreateSignature.h"
#include "encryption/pki/PublicKeyBlob.h"
#include "encryption/pki/SignatureException.h"
#include "io/file/TestStreamImpl.h"
#include "platform/win32.h"

namespace {

using encryption::pki::BigNumber;
using encryption::pki::MsCheckSignature;
using encryption::pki::PublicKeyBlob;
using encryption::pki::RsaKeyPair;
using encryption::pki::SignatureException;
using testing_support::SigningTestData;

const SigningTestData& data() { return SigningTestData::get(); }

std::string text(const std::vector<char>& bytes) { return {bytes.begin(), bytes.end()}; }

// CryptoAPI stores signatures and moduli little-endian, so tests reverse strings between that
// order and the big-endian order OpenSSL uses.
std::string reversed(std::string value) {
  std::reverse(value.begin(), value.end());
  return value;
}

bool check(const std::string& blob, const std::vector<char>& definitions,
           const std::string& signature) {
  io::file::TestStreamImpl key(blob);
  io::file::TestStreamImpl value(signature);
  // Presets the thread's last error so the GetLastError assertions see what the check itself set,
  // not a leftover.
  SetLastError(0xDEADBEEF);
  return MsCheckSignature().check(key, definitions, value);
}

// Big-endian, as nearModulus and the reversals in the tests treat it.
std::string modulus() { return PublicKeyBlob::parse(data().publicKeyBlob)->modulus(); }

// modulus + delta, big-endian, as long as the modulus.
std::string nearModulus(long delta) {
  // BN_bin2bn reads big-endian. The word is added or subtracted, and BN_bn2binpad pads the result
  // back to the modulus length with leading zeros.
  const std::string n = modulus();
  BIGNUM* number = BN_bin2bn(reinterpret_cast<const unsigned char*>(n.data()),
                             static_cast<int>(n.size()), nullptr);
  delta < 0 ? BN_sub_word(number, static_cast<BN_ULONG>(-delta))
            : BN_add_word(number, static_cast<BN_ULONG>(delta));
  std::string result(n.size(), '\0');
  BN_bn2binpad(number, reinterpret_cast<unsigned char*>(result.data()), static_cast<int>(n.size()));
  BN_free(number);
  return result;
}

std::string sha1(const std::vector<char>& message) {
  unsigned char hash[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(message.data(), message.size(), hash, &size, EVP_sha1(), nullptr);
  return std::string(reinterpret_cast<char*>(hash), size);
}

TEST(MsCheckSignatureTest, AcceptsTheSignatureMadeByTheOpensslCommand) {
  EXPECT_TRUE(check(data().publicKeyBlob, data().definitions, text(data().signature)));
  // An accepted signature also resets the last error.
  EXPECT_EQ(ERROR_SUCCESS, GetLastError());
}

TEST(MsCheckSignatureTest, RefusesChangedData) {
  const std::vector<char>& original = data().definitions;
  std::vector<char> firstByte = original;
  firstByte[0] = 'X';
  std::vector<char> blank = original;
  *std::find(blank.begin(), blank.end(), ' ') = '\t';
  std::vector<char> longer = original;
  longer.push_back('\n');
  const struct {
    const char* name;
    std::vector<char> definitions;
  } cases[] = {
      {"first byte", firstByte},
      {"a blank", blank},
      {"a byte more", longer},
      {"a byte less", std::vector<char>(original.begin(), original.end() - 1)},
      {"nothing", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(check(data().publicKeyBlob, c.definitions, text(data().signature)));
    EXPECT_EQ(NTE_BAD_SIGNATURE, GetLastError());
  }
}

TEST(MsCheckSignatureTest, RefusesChangedSignatureValues) {
  const std::string good = text(data().signature);
  std::string flipped = good;
  // Byte 100 is inside the signature, whatever its key size.
  flipped[100] = static_cast<char>(flipped[100] ^ 0x01);
  const struct {
    const char* name;
    std::string signature;
  } cases[] = {
      {"big-endian order", reversed(good)},
      {"one bit flipped", flipped},
      {"a byte short", good.substr(1)},
      {"a zero byte more at the top (same number)", good + '\0'},
      {"a zero byte more at the bottom", '\0' + good},
      {"empty", ""},
      {"0", std::string(good.size(), '\0')},
      {"1", reversed(std::string(good.size() - 1, '\0') + '\x01')},
      {"n - 1", reversed(nearModulus(-1))},
      {"n", reversed(modulus())},
      {"n + 1", reversed(nearModulus(1))},
      {"all bits set", std::string(good.size(), '\xFF')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(check(data().publicKeyBlob, data().definitions, c.signature));
    EXPECT_EQ(NTE_BAD_SIGNATURE, GetLastError());
  }
}

// Signatures made with the right private key over blocks that are not the one valid
// encoding of the hash: a lenient parser of the block would accept some of them.
TEST(MsCheckSignatureTest, AcceptsOnlyTheOneExactBlock) {
  const RsaKeyPair key = RsaKeyPair::fromPrivateKeyPem(data().privateKeyPem);
  const std::size_t size = modulus().size();
  const std::string hash = sha1(data().definitions);
  const std::string digestInfo("\x30\x21\x30\x09\x06\x05\x2B\x0E\x03\x02\x1A\x05\x00\x04\x14", 15);
  const std::string noNull("\x30\x1F\x30\x07\x06\x05\x2B\x0E\x03\x02\x1A\x04\x14", 13);
  const std::string longLength("\x30\x81\x21\x30\x09\x06\x05\x2B\x0E\x03\x02\x1A\x05\x00\x04\x14",
                               16);
  // 00 01 FF..FF 00 tail, size bytes in all.
  const auto block = [&](const std::string& tail, char type = '\x01', char filler = '\xFF') {
    // Layout 00, type, filler, 00, tail, totalling size bytes. With size 256 and a 35-byte tail,
    // 256 - 3 - 35 gives 218 filler bytes.
    return std::string("\x00", 1) + type + std::string(size - 3 - tail.size(), filler) + '\0' + tail;
  };
  std::string oneFillerChanged = block(digestInfo + hash);
  // Index 20 lies inside the filler for any key of usual size.
  oneFillerChanged[20] = '\xFE';
  // Eight filler bytes, then the hash, then 0x5A bytes up to the full length.
  std::string shortPadding = std::string("\x00\x01", 2) + std::string(8, '\xFF') + '\0' +
                             digestInfo + hash;
  shortPadding += std::string(size - shortPadding.size(), '\x5A');  // garbage after the hash
  std::string noLeadingZero = block(digestInfo + hash);
  // Drops the leading zero and appends one, keeping the length but shifting the content one byte.
  noLeadingZero = noLeadingZero.substr(1) + '\0';

  const struct {
    const char* name;
    std::string block;
    bool valid;
  } cases[] = {
      {"the exact block", block(digestInfo + hash), true},
      {"parameters left out", block(noNull + hash), false},
      {"long-form length", block(longLength + hash), false},
      {"a filler byte changed", oneFillerChanged, false},
      {"block type 2", block(digestInfo + hash, '\x02'), false},
      {"zero filler", block(digestInfo + hash, '\x01', '\x00'), false},
      {"short padding, garbage after the hash", shortPadding, false},
      {"a byte after the hash", block(digestInfo + hash + '\x00'), false},
      {"hash of other data", block(digestInfo + sha1({'x'})), false},
      {"bare hash without DigestInfo", block(hash), false},
      {"shifted one byte", noLeadingZero, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(size, c.block.size());
    // The private-key operation is applied to the block itself, so each signature is genuine for
    // its block. Only how the check parses the block decides the result.
    const std::string signature = reversed(testing_support::rawPrivateOperation(key, c.block));
    EXPECT_EQ(c.valid, check(data().publicKeyBlob, data().definitions, signature));
  }
}

// A genuine signature of data made from the test definitions and a counter, chosen by
// wanted (given the big-endian signature): how tests get signatures of a rare shape.
std::pair<std::vector<char>, std::string> genuineSignature(const std::function<bool(const std::string&)>& wanted) {
  const RsaKeyPair key = RsaKeyPair::fromPrivateKeyPem(data().privateKeyPem);
  // Tries counters 0, 1, 2 and so on, appending the digits to the definitions, and returns the
  // first signature wanted accepts. The loop has no other exit.
  for (int counter = 0;; ++counter) {
    std::vector<char> message = data().definitions;
    const std::string suffix = std::to_string(counter);
    message.insert(message.end(), suffix.begin(), suffix.end());
    const auto made = encryption::pki::MsCreateSignature().sign(key, message);
    const std::string bigEndian = reversed(text(made.signature));
    if (wanted(bigEndian)) return {message, bigEndian};
  }
}

// s + n reduces to s in the RSA step: only the "below the modulus" test refuses it.
TEST(MsCheckSignatureTest, RefusesAGenuineSignaturePlusTheModulus) {
  const std::string n = modulus();
  BigNumber sum(BN_new());
  // The lambda computes s + n into sum before answering, so sum holds the value for the signature
  // that was accepted.
  const auto [message, s] = genuineSignature([&](const std::string& signature) {
    BigNumber value(BN_bin2bn(reinterpret_cast<const unsigned char*>(signature.data()),
                              static_cast<int>(signature.size()), nullptr));
    BigNumber modulusNumber(BN_bin2bn(reinterpret_cast<const unsigned char*>(n.data()),
                                      static_cast<int>(n.size()), nullptr));
    BN_add(sum.get(), value.get(), modulusNumber.get());
    // A candidate is accepted only if s + n still fits in the modulus length, so the sum can be
    // passed as a signature of proper length.
    return BN_num_bytes(sum.get()) == static_cast<int>(n.size());  // s + n still fits
  });
  std::string plusModulus(n.size(), '\0');
  BN_bn2binpad(sum.get(), reinterpret_cast<unsigned char*>(plusModulus.data()), static_cast<int>(n.size()));
  // The genuine signature is checked first, so the refusal below comes from the added modulus
  // alone.
  EXPECT_TRUE(check(data().publicKeyBlob, message, reversed(s)));
  EXPECT_FALSE(check(data().publicKeyBlob, message, reversed(plusModulus)));
  EXPECT_EQ(NTE_BAD_SIGNATURE, GetLastError());
}

// The same number one byte shorter is still not a signature: its length must be the
// modulus's.
TEST(MsCheckSignatureTest, RefusesAGenuineSignatureWithoutItsTopZeroByte) {
  // Looks for a signature whose big-endian top byte is zero, so dropping that byte leaves the same
  // number.
  const auto [message, s] = genuineSignature([](const std::string& signature) { return signature[0] == '\0'; });
  EXPECT_TRUE(check(data().publicKeyBlob, message, reversed(s)));
  EXPECT_FALSE(check(data().publicKeyBlob, message, reversed(s.substr(1))));
  EXPECT_EQ(NTE_BAD_SIGNATURE, GetLastError());
}

// CryptImportKey takes the blob's first bytes and ignores the rest: a key file that an
// editor ended with a line break still works.
TEST(MsCheckSignatureTest, IgnoresBytesAfterTheModulus) {
  // Extra bytes are one zero byte, a line feed, a carriage return with line feed, and 300 letters.
  for (const std::string& more : {std::string(1, '\0'), std::string("\n"), std::string("\r\n"), std::string(300, 'x')}) {
    SCOPED_TRACE(more.size());
    EXPECT_TRUE(check(data().publicKeyBlob + more, data().definitions, text(data().signature)));
  }
}

// A 512-bit key is factored cheaply: a signature made with one, however genuine, is
// refused as a key that cannot be imported.
TEST(MsCheckSignatureTest, RefusesKeysUnder1024Bits) {
  for (const std::size_t bits : {512u, 1016u}) {
    SCOPED_TRACE(bits);
    encryption::pki::Key weak(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", bits));
    ASSERT_TRUE(weak);
    BIGNUM* n = nullptr;
    ASSERT_TRUE(EVP_PKEY_get_bn_param(weak.get(), "n", &n));
    std::string modulusBytes(static_cast<std::size_t>(BN_num_bytes(n)), '\0');
    BN_bn2bin(n, reinterpret_cast<unsigned char*>(modulusBytes.data()));
    BN_free(n);
    // The 20-byte header of the test key, with the bit length at offsets 12 to 15 rewritten
    // little-endian to the weak modulus's size, followed by the modulus reversed.
    std::string blob = data().publicKeyBlob.substr(0, 20);
    for (int i = 0; i < 4; ++i) blob[12 + i] = static_cast<char>((modulusBytes.size() * 8) >> (8 * i));
    blob += reversed(modulusBytes);

    const std::string hash = sha1(data().definitions);
    encryption::pki::KeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, weak.get(), nullptr));
    std::size_t size = modulusBytes.size();
    std::string signature(size, '\0');
    // A real PKCS#1 v1.5 SHA-1 signature under the weak key, so only the key size can cause the
    // refusal.
    ASSERT_TRUE(context && EVP_PKEY_sign_init(context.get()) > 0 &&
                EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) > 0 &&
                EVP_PKEY_CTX_set_signature_md(context.get(), EVP_sha1()) > 0 &&
                EVP_PKEY_sign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                              reinterpret_cast<const unsigned char*>(hash.data()), hash.size()) > 0);
    try {
      check(blob, data().definitions, reversed(signature));
      ADD_FAILURE() << "no exception";
    } catch (const SignatureException& e) {
      EXPECT_EQ("Error during call to 'CryptImportKey' in MsCreateSignature.check. Could not import the public "
                "key. Public Key blob size is: " + std::to_string(blob.size()) +
                    " bytes.\nSystem error message: Bad Data.\r\n",
                e.getMessage());
    }
  }
}

TEST(MsCheckSignatureTest, AcceptsBothRsaAlgorithmIdentifiers) {
  std::string signatureKey = data().publicKeyBlob;
  signatureKey[5] = '\x24';  // CALG_RSA_SIGN instead of CALG_RSA_KEYX
  EXPECT_TRUE(check(signatureKey, data().definitions, text(data().signature)));
}

TEST(MsCheckSignatureTest, RefusesTheSignatureUnderAnotherKey) {
  const std::string otherKey = RsaKeyPair::generate(2048).publicKeyBlob();
  EXPECT_FALSE(check(otherKey, data().definitions, text(data().signature)));
}

TEST(MsCheckSignatureTest, MalformedKeyBlobsCannotBeImported) {
  const std::string good = data().publicKeyBlob;
  // Overwrites bytes at the given offset. The header holds the blob type at 0, version at 1,
  // algorithm at 4, magic at 8, bit length at 12, exponent at 16 and the modulus from 20.
  const auto changed = [&](std::size_t at, const std::string& bytes) {
    std::string blob = good;
    blob.replace(at, bytes.size(), bytes);
    return blob;
  };
  std::string topByteZero = good;
  // The last byte of the little-endian modulus is its top byte.
  topByteZero.back() = '\0';
  const struct {
    const char* name;
    std::string blob;
  } cases[] = {
      {"empty", ""},
      {"header only", good.substr(0, 20)},
      {"private key blob type", changed(0, "\x07")},
      {"version 3", changed(1, "\x03")},
      {"not an RSA algorithm", changed(4, std::string("\x10\x66\x00\x00", 4))},
      {"RSA2 magic", changed(8, "RSA2")},
      {"bit length larger than the modulus", changed(12, std::string("\x08\x08\x00\x00", 4))},
      {"bit length not a multiple of 8", changed(12, std::string("\xFF\x07\x00\x00", 4))},
      {"a byte short", good.substr(0, good.size() - 1)},
      {"even exponent", changed(16, std::string("\x00\x00\x01\x00", 4))},
      {"exponent 1", changed(16, std::string("\x01\x00\x00\x00", 4))},
      {"modulus top byte zero", topByteZero},
      {"even modulus", changed(20, std::string(1, static_cast<char>(good[20] & 0xFE)))},
      {"256-bit key", changed(12, std::string("\x00\x01\x00\x00", 4)).substr(0, 20 + 32)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      check(c.blob, data().definitions, text(data().signature));
      ADD_FAILURE() << "no exception";
    } catch (const SignatureException& e) {
      EXPECT_EQ("Error during call to 'CryptImportKey' in MsCreateSignature.check. Could not "
                "import the public key. Public Key blob size is: " +
                    std::to_string(c.blob.size()) +
                    " bytes.\nSystem error message: Bad Data.\r\n",
                e.getMessage());
    }
    // Every refused import leaves NTE_BAD_DATA as the last error.
    EXPECT_EQ(NTE_BAD_DATA, GetLastError());
  }
}

}  // namespace
