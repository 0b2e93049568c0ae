// Normal mode with the real container reader and signature check: signed definitions
// load, and one changed byte is refused.
#include <gtest/gtest.h>

#include "compression/ZlibCompressionStream.h"
#include "compression/ZlibUncompressionStream.h"
#include "cpp/com/dravix/products/vestrel/VestrelEngineExceptions.h"
#include "encryption/pki/MsCheckSignature.h"
#include "encryption/pki/XmlSignature.h"
#include "io/file/IFStreamImpl.h"
#include "EngineTestSupport.h"

namespace engine_test {
namespace {

using testing_support::readFile;

// Compresses the XML into the container form that the engine's zlib uncompression stream reads
// back.
std::string packed(const std::string& xml) {
  std::vector<char> container;
  compression::ZlibCompressionStream().compress(container, std::vector<char>(xml.begin(), xml.end()), 512000000);
  return std::string(container.begin(), container.end());
}

class SignedDefinitionsTest : public EngineFixture {
 protected:
  // Builds the engine with the real uncompression stream, XML signature reader and signature
  // check, so a load runs the full normal-mode path.
  SignedDefinitionsTest()
      : EngineFixture(false, std::make_unique<compression::ZlibUncompressionStream>(),
                      std::make_unique<encryption::pki::XmlSignature>(),
                      std::make_unique<encryption::pki::MsCheckSignature>()) {
    // The key must be set before any load, because the signature check uses it.
    publicKey = readFile(VESTREL_TEST_DATA "/signing/test-publickey.dat");
  }
};

TEST_F(SignedDefinitionsTest, LoadOnlyWhenTheUncompressedDefinitionsMatchTheirSignature) {
  const std::string signedXml = readFile(VESTREL_TEST_DATA "/signing/test-definitions.xml");
  const std::string signature = readFile(VESTREL_TEST_DATA "/signing/test-definitions-sig.xml");
  // Not signed: the permanent definitions supply what the signed test file leaves out.
  const std::string permanent = packed(definitionsXml(productInfo("P", 1)));
  // Fresh streams on each call let the same lambda load the signed file and then its altered copy.
  auto load = [&](const std::string& definitions) {
    io::file::TestStreamImpl definitionsStream(packed(definitions));
    io::file::TestStreamImpl signatureStream(signature);
    io::file::TestStreamImpl permanentStream(permanent);
    engine->loadDefinitions(definitionsStream, signatureStream, permanentStream);
  };

  load(signedXml);
  EXPECT_EQ("Signing Test", engine->getProductName());
  EXPECT_EQ(7, engine->getDefinitionVersion());
  EXPECT_EQ("Version P", engine->getProductVersion());
  // A domain that only the signed file holds, which shows its content was loaded and not only the
  // permanent file's.
  EXPECT_EQ(1u, engine->getDefinitions()->domainDefinitions.count("signed.test.example"));

  std::string altered = signedXml;
  // "Signing Test" has 12 characters, so index 11 is its final 't'. Changing it to 'x' leaves the
  // size unchanged but breaks the signature.
  altered[altered.find("Signing Test") + 11] = 'x';
  try {
    load(altered);
    FAIL() << "accepted a changed file";
  } catch (const VestrelEngineException& e) {
    // The key and signature sizes come from the test files. The data size is that of the altered
    // uncompressed text, which shows the check runs on the XML after uncompression.
    EXPECT_EQ("The signature did not match the signed data. Public key size: 276. XML data size: " +
                  std::to_string(altered.size()) + ". Signature size: 256.",
              e.getMessage());
  }
  // The refused load leaves the earlier definitions in place.
  EXPECT_EQ("Signing Test", engine->getProductName());
}

}  // namespace
}  // namespace engine_test

namespace engine_test {
namespace {

// The system folder the build lays out beside the program, read as start-up reads it.
class ShippedDefinitionsTest : public EngineFixture {
 protected:
  ShippedDefinitionsTest()
      : EngineFixture(false, std::make_unique<compression::ZlibUncompressionStream>(),
                      std::make_unique<encryption::pki::XmlSignature>(),
                      std::make_unique<encryption::pki::MsCheckSignature>()) {
    // The same parts as the signed test, but with the key taken from the built system folder.
    publicKey = readFile(VESTREL_BUILT_SYSTEM "/publickey.dat");
  }
};

TEST_F(ShippedDefinitionsTest, LoadInNormalModeFromTheBuiltSystemFolder) {
  // Binary mode keeps the container bytes as they are on disk.
  io::file::IFStreamImpl definitions(VESTREL_BUILT_SYSTEM "/definitions.xml.ves", std::ios::binary);
  io::file::IFStreamImpl signature(VESTREL_BUILT_SYSTEM "/definitions-sig.xml", std::ios::binary);
  io::file::IFStreamImpl permanent(VESTREL_BUILT_SYSTEM "/permanent-definitions.xml.ves",
                                   std::ios::binary);
  engine->loadDefinitions(definitions, signature, permanent);

  EXPECT_EQ("Tarvel Site Guard", engine->getProductName());
  EXPECT_EQ(1, engine->getDefinitionVersion());
  const auto model = engine->getDefinitions();
  // These counts pin the shipped definitions, so any change to those files must update them here.
  EXPECT_EQ(601u, model->domainDefinitions.size());
  EXPECT_EQ(2307u, model->rangeDefinitions.size());
  EXPECT_EQ(601u, model->hostDefinitions.size());
  for (const auto& [name, host] : model->hostDefinitions) {
    SCOPED_TRACE(name);
    // Every shipped host definition must both block and be recommended.
    ASSERT_TRUE(host.block);
    ASSERT_TRUE(host.recommend);
  }
}

}  // namespace
}  // namespace engine_test
