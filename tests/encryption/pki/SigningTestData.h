// The committed test key pair and a definitions file signed with the openssl command.
#pragma once

#include <string>
#include <vector>

#include "encryption/pki/RsaKeyPair.h"

namespace testing_support {

struct SigningTestData {
  std::string publicKeyBlob;         // test-publickey.dat
  std::string privateKeyPem;         // test-private-key.pem
  std::vector<char> definitions;     // test-definitions.xml
  std::string signatureText;         // test-definitions-sig.xml
  std::vector<char> digest;          // its two values, decoded
  std::vector<char> signature;

  static const SigningTestData& get();
};

// The big-endian bytes of the raw RSA private operation on block (as long as the
// modulus): how tests make signatures over blocks of their choosing.
std::string rawPrivateOperation(const encryption::pki::RsaKeyPair& key, const std::string& block);

}  // namespace testing_support
