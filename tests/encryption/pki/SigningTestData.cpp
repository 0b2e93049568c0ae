// Loads the signing test data once for every test that needs it.
#include "SigningTestData.h"

#include <openssl/rsa.h>

#include <stdexcept>

#include "encryption/pki/XmlSignature.h"
#include "support/TempDirectory.h"

namespace testing_support {
namespace {

std::string dataFile(const std::string& name) {
  return readFile(std::string(VESTREL_TEST_DATA) + "/signing/" + name);
}

SigningTestData load() {
  SigningTestData data;
  data.publicKeyBlob = dataFile("test-publickey.dat");
  data.privateKeyPem = dataFile("test-private-key.pem");
  const std::string definitions = dataFile("test-definitions.xml");
  data.definitions.assign(definitions.begin(), definitions.end());
  data.signatureText = dataFile("test-definitions-sig.xml");
  if (!encryption::pki::XmlSignature().parse(data.signatureText, data.digest, data.signature)) {
    throw std::runtime_error("test-definitions-sig.xml does not parse");
  }
  return data;
}

}  // namespace

const SigningTestData& SigningTestData::get() {
  static const SigningTestData data = load();
  return data;
}

std::string rawPrivateOperation(const encryption::pki::RsaKeyPair& key, const std::string& block) {
  encryption::pki::KeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, key.key(), nullptr));
  std::string result(block.size(), '\0');
  std::size_t size = result.size();
  if (!context || EVP_PKEY_sign_init(context.get()) <= 0 ||
      EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_NO_PADDING) <= 0 ||
      EVP_PKEY_sign(context.get(), reinterpret_cast<unsigned char*>(result.data()), &size,
                    reinterpret_cast<const unsigned char*>(block.data()), block.size()) <= 0 ||
      size != block.size()) {
    throw std::runtime_error("raw RSA operation failed");
  }
  return result;
}

}  // namespace testing_support
