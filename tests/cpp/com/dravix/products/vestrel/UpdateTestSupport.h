// Signed releases of definitions, update descriptors and a program folder, for the tests
// of the update procedure.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "compression/ZlibCompressionStream.h"
#include "encryption/pki/MsCreateSignature.h"
#include "encryption/pki/RsaKeyPair.h"
#include "encryption/pki/XmlSignature.h"
#include "support/TempDirectory.h"

namespace update_test {

using testing_support::readFile;
using testing_support::writeFile;

inline std::string testData(const std::string& name) { return readFile(VESTREL_TEST_DATA "/signing/" + name); }

inline std::string packed(const std::string& xml) {
  std::vector<char> container;
  compression::ZlibCompressionStream().compress(container, std::vector<char>(xml.begin(), xml.end()), 512000000);
  return std::string(container.begin(), container.end());
}

// Definitions named after tag, with the update counter and the update URL given and one
// domain per entry of domains.
inline std::string definitions(const std::string& tag, int counter, const std::string& updateUrl,
                               const std::vector<std::string>& domains = {}) {
  std::string xml = "<?xml version=\"1.0\"?>\n<vestrel-definition><derivate-product-info><name>Name " + tag +
                    "</name><author>Author</author><version>Version " + tag +
                    "</version><publisher>Publisher</publisher><product-url>http://product.example/</product-url>"
                    "<contact-url>http://product.example/contact</contact-url><update-counter>" +
                    std::to_string(counter) + "</update-counter><vestrel-update-url>" + updateUrl +
                    "</vestrel-update-url><manual-update-url>http://product.example/manual</manual-update-url>"
                    "<troubleshoot-url>http://product.example/help</troubleshoot-url><messages><introduction>"
                    "Introduction</introduction><scan-finished>Finished</scan-finished></messages>"
                    "</derivate-product-info><modifications><restricted-domains-plugin>";
  for (const std::string& domain : domains) {
    xml += "<domain add=\"true\" recommend=\"true\">" + domain + "</domain>";
  }
  return xml + "</restricted-domains-plugin></modifications></vestrel-definition>\n";
}

// The signature text of xml with the test key.
inline std::string signatureOf(const std::string& xml) {
  static const encryption::pki::RsaKeyPair key = encryption::pki::RsaKeyPair::fromPrivateKeyPem(testData("test-private-key.pem"));
  const auto signature = encryption::pki::MsCreateSignature().sign(key, std::vector<char>(xml.begin(), xml.end()));
  return encryption::pki::XmlSignature().create(signature.digest, signature.signature, "definitions.xml");
}

struct Release {
  std::string xml;
  std::string container;
  std::string signature;
};

inline Release signedRelease(const std::string& xml) { return {xml, packed(xml), signatureOf(xml)}; }

struct DescriptorItem {
  std::string size;
  std::vector<std::string> urls;
  std::string type = "vestrel-definition";
};

inline std::string descriptor(const std::string& counters, const std::vector<DescriptorItem>& items) {
  std::string xml = "<?xml version=\"1.0\"?>\n<vestrel-update><derivate-product-info>" + counters + "<items>";
  for (const DescriptorItem& item : items) {
    xml += "<item type=\"" + item.type + "\" size=\"" + item.size + "\">";
    for (const std::string& url : item.urls) xml += "<url>" + url + "</url>";
    xml += "</item>";
  }
  return xml + "</items></derivate-product-info></vestrel-update>\n";
}

inline std::string counter(int value) { return "<update-counter>" + std::to_string(value) + "</update-counter>"; }

// The installed pair and the files beside it, in the current directory's system folder.
struct InstalledFiles {
  std::string definitions;
  std::string signature;
  std::vector<std::string> names;  // every file in the folder

  static InstalledFiles read() {
    InstalledFiles files{readFile("system/definitions.xml.ves"), readFile("system/definitions-sig.xml"), {}};
    for (const auto& entry : std::filesystem::directory_iterator("system")) {
      files.names.push_back(entry.path().filename().string());
    }
    std::sort(files.names.begin(), files.names.end());
    return files;
  }
  bool operator==(const InstalledFiles&) const = default;
};

// Lays out the program's system folder in the current directory: the release installed,
// permanent definitions and the test public key.
inline void installProgramFolder(const Release& installed) {
  std::filesystem::create_directories("system");
  writeFile("system/definitions.xml.ves", installed.container);
  writeFile("system/definitions-sig.xml", installed.signature);
  writeFile("system/permanent-definitions.xml.ves", packed(definitions("Permanent", 0, "")));
  writeFile("system/publickey.dat", testData("test-publickey.dat"));
}

}  // namespace update_test
