// Writing and reading the detached signature text.
#include "encryption/pki/XmlSignature.h"

#include <optional>
#include <string_view>

#include "util/Base64.h"

namespace encryption::pki {
namespace {

// These are the algorithm identifiers written into the attributes. parse never reads them.
constexpr std::string_view signatureNamespace = "http://www.w3.org/2000/09/xmldsig#";
constexpr std::string_view canonicalXml = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
constexpr std::string_view rsaSha1 = "http://www.w3.org/2000/09/xmldsig#rsa-sha1";
constexpr std::string_view sha1 = "http://www.w3.org/2000/09/xmldsig#sha1";

// Nothing inside the text is escaped, so a quote in referenceUri goes into the attribute as it is.
std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The decoded text between the first opening tag and the first closing tag.
std::optional<std::vector<char>> value(const std::string& text, const std::string& element) {
  // The search is plain text. An element written with attributes or a namespace prefix is not
  // found.
  const std::string opening = "<" + element + ">";
  const std::size_t start = text.find(opening);
  if (start == std::string::npos) return std::nullopt;
  const std::size_t end = text.find("</" + element + ">");
  // A closing tag found before the opening one means the value is refused rather than read
  // backwards.
  if (end != std::string::npos && end <= start) return std::nullopt;
  const std::size_t valueStart = start + opening.size();
  const std::size_t valueEnd = end == std::string::npos ? text.size() : end;
  // For example, in "<DigestValue>AAAA</DigestValue>" the opening tag is 13 characters long. The
  // value starts at 13 and ends at 17, which gives "AAAA" to decode.
  return util::Base64::decode(std::string_view(text).substr(valueStart, valueEnd - valueStart));
}

}  // namespace

// Both values are Base64 text. A blank line separates SignedInfo from SignatureValue, which is one
// of the sixteen lines.
std::string XmlSignature::create(const std::vector<char>& digest,
                                 const std::vector<char>& signature,
                                 const std::string& referenceUri) const {
  return "<?xml version=\"1.0\" ?>\n"
         "<Signature xmlns=" + quoted(signatureNamespace) + ">\n"
         "  <SignedInfo>\n"
         "    <CanonicalizationMethod Algorithm=" + quoted(canonicalXml) + "/>\n"
         "    <SignatureMethod Algorithm=" + quoted(rsaSha1) + "/>\n"
         "    <Reference URI=" + quoted(referenceUri) + ">\n"
         "      <Transforms>\n"
         "        <Transform Algorithm=" + quoted(canonicalXml) + "/>\n"
         "      </Transforms>\n"
         "      <DigestMethod Algorithm=" + quoted(sha1) + "/>\n"
         "      <DigestValue>" + util::Base64::encode(digest) + "</DigestValue>\n"
         "    </Reference>\n"
         "  </SignedInfo>\n"
         "\n"
         "  <SignatureValue>" + util::Base64::encode(signature) + "</SignatureValue>\n"
         "</Signature>\n";
}

bool XmlSignature::parse(const std::string& text, std::vector<char>& digest,
                         std::vector<char>& signature) const {
  // Both values are decoded into locals first, so the outputs change only when both succeed.
  std::optional<std::vector<char>> digestValue = value(text, "DigestValue");
  if (!digestValue) return false;
  std::optional<std::vector<char>> signatureValue = value(text, "SignatureValue");
  if (!signatureValue) return false;
  // Moving from the locals avoids copying what may be a large signature.
  digest = std::move(*digestValue);
  signature = std::move(*signatureValue);
  return true;
}

}  // namespace encryption::pki
