// Keys and signatures made by our side agree with those of the openssl command.
#include <gtest/gtest.h>

#include <openssl/pem.h>

#include <cstring>
#include <vector>

#include "SigningTestData.h"
#include "encryption/pki/MsCheckSignature.h"
#include "encryption/pki/MsCreateSignature.h"
#include "encryption/pki/PublicKeyBlob.h"
#include "encryption/pki/RsaKeyPair.h"
#include "encryption/pki/SignatureException.h"
#include "io/file/TestStreamImpl.h"

namespace {

using encryption::pki::MsCheckSignature;
using encryption::pki::MsCreateSignature;
using encryption::pki::PublicKeyBlob;
using encryption::pki::RsaKeyPair;
using encryption::pki::SignatureException;
using testing_support::SigningTestData;

const SigningTestData& data() { return SigningTestData::get(); }

// The PEM text of key, encrypted with a pass phrase when one is given.
std::string pemOf(EVP_PKEY* key, const char* passphrase = nullptr) {
  encryption::pki::Bio target(BIO_new(BIO_s_mem()));
  PEM_write_bio_PrivateKey(target.get(), key, passphrase ? EVP_aes_128_cbc() : nullptr,
                           reinterpret_cast<const unsigned char*>(passphrase),
                           passphrase ? static_cast<int>(std::strlen(passphrase)) : 0, nullptr,
                           nullptr);
  char* text = nullptr;
  const long length = BIO_get_mem_data(target.get(), &text);
  return std::string(text, static_cast<std::size_t>(length));
}

TEST(RsaKeyPairTest, TheTestKeysBlobIsTheOneBuiltByHand) {
  const RsaKeyPair key = RsaKeyPair::fromPrivateKeyPem(data().privateKeyPem);
  EXPECT_EQ(data().publicKeyBlob, key.publicKeyBlob());
  const auto blob = PublicKeyBlob::parse(data().publicKeyBlob);
  ASSERT_TRUE(blob.has_value());
  EXPECT_EQ(2048u, blob->bitLength());
  EXPECT_EQ(65537u, blob->exponent());
}

TEST(RsaKeyPairTest, SignsAsTheOpensslCommandDoes) {
  const RsaKeyPair key = RsaKeyPair::fromPrivateKeyPem(data().privateKeyPem);
  const MsCreateSignature::Result result = MsCreateSignature().sign(key, data().definitions);
  EXPECT_EQ(data().digest, result.digest);
  EXPECT_EQ(data().signature, result.signature);
}

TEST(RsaKeyPairTest, ANewKeySurvivesItsPemFormAndVerifiesItsSignatures) {
  const RsaKeyPair key = RsaKeyPair::generate(1024);
  const std::string pem = key.privateKeyPem();
  EXPECT_EQ(0u, pem.find("-----BEGIN PRIVATE KEY-----\n"));
  const RsaKeyPair again = RsaKeyPair::fromPrivateKeyPem(pem);
  EXPECT_EQ(key.publicKeyBlob(), again.publicKeyBlob());
  EXPECT_EQ(20u + 128u, again.publicKeyBlob().size());

  const std::vector<char> message{'d', 'e', 'f', '\0', 's'};
  const MsCreateSignature::Result result = MsCreateSignature().sign(again, message);
  EXPECT_EQ(20u, result.digest.size());
  io::file::TestStreamImpl publicKey(key.publicKeyBlob());
  io::file::TestStreamImpl signature(std::string(result.signature.begin(), result.signature.end()));
  EXPECT_TRUE(MsCheckSignature().check(publicKey, message, signature));
}

TEST(RsaKeyPairTest, RefusesKeysItCannotUse) {
  encryption::pki::Key ellipticCurve(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  ASSERT_TRUE(ellipticCurve);
  encryption::pki::Key weak(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<std::size_t>(512)));
  ASSERT_TRUE(weak);
  const RsaKeyPair rsa = RsaKeyPair::fromPrivateKeyPem(data().privateKeyPem);
  const struct {
    const char* name;
    std::string pem;
  } cases[] = {
      {"not PEM", "hello"},
      {"a public key", "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n"},
      {"an elliptic-curve key", pemOf(ellipticCurve.get())},
      // Must fail, not ask for the pass phrase on the terminal.
      {"an encrypted key", pemOf(rsa.key(), "secret")},
      {"a 512-bit key", pemOf(weak.get())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(RsaKeyPair::fromPrivateKeyPem(c.pem), SignatureException);
  }
  try {
    RsaKeyPair::fromPrivateKeyPem(pemOf(weak.get()));
  } catch (const SignatureException& e) {
    EXPECT_EQ("The private key has 512 bits; keys under 1024 bits can be factored cheaply and are refused.",
              e.getMessage());
  }
  for (const std::uint32_t bits : {0u, 512u, 1000u, 2047u, 16392u}) {
    SCOPED_TRACE(bits);
    EXPECT_THROW(RsaKeyPair::generate(bits), SignatureException);
  }
}

}  // namespace
