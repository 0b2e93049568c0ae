// Fuzzes the signature text search: any text must parse or fail cleanly, a failure must
// leave the outputs alone, and what parses must survive create and parse again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "encryption/pki/XmlSignature.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const encryption::pki::XmlSignature signatureText;
  const std::vector<char> sentinel{'s'};
  std::vector<char> digest = sentinel;
  std::vector<char> signature = sentinel;
  if (!signatureText.parse(text, digest, signature)) {
    if (digest != sentinel || signature != sentinel) std::abort();
    return 0;
  }
  std::vector<char> digestAgain;
  std::vector<char> signatureAgain;
  if (!signatureText.parse(signatureText.create(digest, signature, "definitions.xml.ves"),
                           digestAgain, signatureAgain) ||
      digestAgain != digest || signatureAgain != signature) {
    std::abort();
  }
  return 0;
}
