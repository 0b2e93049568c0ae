// The detached signature text: an XML-Signature layout of which only the values are read.
#pragma once

#include "encryption/pki/SignatureText.h"

namespace encryption::pki {

class XmlSignature : public SignatureText {
 public:
  // The sixteen lines, each ended by a line feed; referenceUri is written as given.
  std::string create(const std::vector<char>& digest, const std::vector<char>& signature,
                     const std::string& referenceUri) const override;

  // A plain text search, not an XML parse: the first "<DigestValue>" and
  // "<SignatureValue>", each value running to its closing tag or, without one, to the end
  // of the text, and Base64-decoded up to the first character outside the alphabet.
  // False when an opening tag is missing, a closing tag comes first, or a value does not
  // decode; digest and signature are then left as they were.
  bool parse(const std::string& text, std::vector<char>& digest,
             std::vector<char>& signature) const override;
};

}  // namespace encryption::pki
