// Definitions of a chosen size for the benchmarks, and an engine that loads them in
// normal mode (container, signature, XML) with the real reader and check.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../../tests/support/PlainEngine.h"
#include "compression/ZlibCompressionStream.h"
#include "compression/ZlibUncompressionStream.h"
#include "encryption/pki/MsCheckSignature.h"
#include "encryption/pki/MsCreateSignature.h"
#include "encryption/pki/RsaKeyPair.h"
#include "encryption/pki/XmlSignature.h"

namespace bench_support {

// Definitions with entries spread evenly over the three plugins; 200 000 entries make
// about 14 MB.
inline std::string definitionsXml(std::int64_t entries) {
  std::string xml =
      "<?xml version=\"1.0\"?>\n<vestrel-definition><derivate-product-info><name>Bench</name>"
      "<author>a</author><version>1</version><publisher>p</publisher><product-url>u</product-url>"
      "<contact-url>c</contact-url><update-counter>1</update-counter><vestrel-update-url>x</vestrel-update-url>"
      "<manual-update-url>m</manual-update-url><troubleshoot-url>t</troubleshoot-url><messages>"
      "<introduction>i</introduction><scan-finished>s</scan-finished></messages></derivate-product-info>\n"
      "<modifications>\n";
  const char* plugins[][3] = {{"restricted-domains-plugin", "domain", " add=\"true\" recommend=\"true\""},
                              {"restricted-ranges-plugin", "range", " add=\"true\""},
                              {"hosts-block-plugin", "host", " block=\"true\" info=\"Known malware host\""}};
  for (int plugin = 0; plugin < 3; ++plugin) {
    const std::string tag = plugins[plugin][1];
    xml += std::string("<") + plugins[plugin][0] + ">\n";
    for (std::int64_t i = plugin; i < entries; i += 3) {
      xml += "  <" + tag + plugins[plugin][2] + ">host" + std::to_string(i) + ".malware.example</" + tag + ">\n";
    }
    xml += std::string("</") + plugins[plugin][0] + ">\n";
  }
  return xml + "</modifications></vestrel-definition>\n";
}

inline const char* const PERMANENT_XML = "<vestrel-definition/>";

inline std::string packed(const std::string& xml) {
  std::vector<char> container;
  compression::ZlibCompressionStream().compress(container, std::vector<char>(xml.begin(), xml.end()), 512000000);
  return std::string(container.begin(), container.end());
}

// The files of the program's system folder for xml: both containers, the detached
// signature and the public key.
struct SignedFiles {
  std::string definitions;
  std::string signature;
  std::string permanentDefinitions;
  std::string publicKey;
};

inline SignedFiles signedFiles(const std::string& xml) {
  const auto key = encryption::pki::RsaKeyPair::generate(2048);
  const auto made = encryption::pki::MsCreateSignature().sign(key, std::vector<char>(xml.begin(), xml.end()));
  return {packed(xml), encryption::pki::XmlSignature().create(made.digest, made.signature, "definitions.xml.ves"),
          packed(PERMANENT_XML), key.publicKeyBlob()};
}

// Create it on the thread that loads: it initialises COM there.
struct NormalEngine {
  explicit NormalEngine(std::string key) : publicKey(std::move(key)) {}

  // Throws what loadDefinitions throws.
  void load(const SignedFiles& files) {
    io::file::TestStreamImpl definitionsStream(files.definitions);
    io::file::TestStreamImpl signatureStream(files.signature);
    io::file::TestStreamImpl permanentStream(files.permanentDefinitions);
    engine.loadDefinitions(definitionsStream, signatureStream, permanentStream);
  }

  windows::com::ComInitializer com;
  testing_support::NoUpdate update;
  io::file::FileLoaderImpl loader;
  io::file::FileSaverImpl saver;
  io::file::FileExistsCheckerImpl existsChecker;
  windows::file::DirectoryCreatorImpl directoryCreator;
  std::string publicKey;
  com::dravix::products::vestrel::VestrelEngineImpl engine{
      nullptr, &update, nullptr, &loader, &saver, &existsChecker, false, &publicKey, &directoryCreator,
      std::make_unique<compression::ZlibUncompressionStream>(), std::make_unique<encryption::pki::XmlSignature>(),
      std::make_unique<encryption::pki::MsCheckSignature>()};
};

}  // namespace bench_support
