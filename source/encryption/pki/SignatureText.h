// The detached signature text: the digest and signature values in an XML-Signature layout.
#pragma once

#include <string>
#include <vector>

namespace encryption::pki {

class SignatureText {
 public:
  virtual ~SignatureText() = default;
  // The sixteen-line signature text holding both values in Base64.
  virtual std::string create(const std::vector<char>& digest, const std::vector<char>& signature,
                             const std::string& referenceUri) const = 0;
  // True when both values were found and decoded into digest and signature.
  virtual bool parse(const std::string& text, std::vector<char>& digest,
                     std::vector<char>& signature) const = 0;
};

}  // namespace encryption::pki
