// The detached signature text: its exact layout and the plain-text search that reads it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encryption/pki/XmlSignature.h"

namespace {

using encryption::pki::XmlSignature;

std::vector<char> bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(XmlSignatureTest, CreateWritesTheSixteenLines) {
  EXPECT_EQ(
      "<?xml version=\"1.0\" ?>\n"
      "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">\n"
      "  <SignedInfo>\n"
      "    <CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>\n"
      "    <SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>\n"
      "    <Reference URI=\"definitions.xml.ves\">\n"
      "      <Transforms>\n"
      "        <Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>\n"
      "      </Transforms>\n"
      "      <DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>\n"
      "      <DigestValue>Zm9v</DigestValue>\n"
      "    </Reference>\n"
      "  </SignedInfo>\n"
      "\n"
      "  <SignatureValue>AP8=</SignatureValue>\n"
      "</Signature>\n",
      XmlSignature().create(bytes("foo"), {'\0', '\xFF'}, "definitions.xml.ves"));
}

TEST(XmlSignatureTest, ParseReadsBackWhatCreateWrote) {
  const std::vector<char> digest{'\x01', '\0', '\x7F', '\x80'};
  std::vector<char> signature(256);
  for (std::size_t i = 0; i < signature.size(); ++i) signature[i] = static_cast<char>(255 - i);
  std::vector<char> digestOut;
  std::vector<char> signatureOut;
  ASSERT_TRUE(XmlSignature().parse(XmlSignature().create(digest, signature, "a \"uri\""),
                                   digestOut, signatureOut));
  EXPECT_EQ(digest, digestOut);
  EXPECT_EQ(signature, signatureOut);
}

TEST(XmlSignatureTest, ParseFindsTheFirstTagsAndDecodesUpToTheFirstStrayCharacter) {
  const struct {
    const char* name;
    std::string text;
    bool parsed;
    std::string digest;
    std::string signature;
  } cases[] = {
      {"any decodable digest", "<DigestValue>AAAA</DigestValue><SignatureValue>Zm9v</SignatureValue>",
       true, std::string(3, '\0'), "foo"},
      {"empty values", "<SignatureValue></SignatureValue><DigestValue></DigestValue>", true, "", ""},
      {"no closing tags: to the end, stopping at a '<'", "<DigestValue>Zm9v<SignatureValue>Zg==",
       true, "foo", "f"},
      {"a line break inside a value", "<DigestValue>Zm9v</DigestValue><SignatureValue>Zm9v\nZm9v"
                                      "</SignatureValue>",
       true, "foo", "foo"},
      {"the first of two values", "<DigestValue>Zg==</DigestValue><DigestValue>Zm9v</DigestValue>"
                                  "<SignatureValue>Zg==</SignatureValue>",
       true, "f", "f"},
      {"no DigestValue", "<SignatureValue>Zm9v</SignatureValue>", false, "", ""},
      {"no SignatureValue", "<DigestValue>Zm9v</DigestValue>", false, "", ""},
      {"tags are case-sensitive", "<digestvalue>Zm9v</digestvalue><SignatureValue>Zm9v"
                                  "</SignatureValue>",
       false, "", ""},
      {"closing digest tag first", "</DigestValue><DigestValue>Zm9v</DigestValue>"
                                   "<SignatureValue>Zm9v</SignatureValue>",
       false, "", ""},
      {"closing signature tag first", "<DigestValue>Zm9v</DigestValue></SignatureValue>"
                                      "<SignatureValue>Zm9v</SignatureValue>",
       false, "", ""},
      {"digest does not decode", "<DigestValue>Zm9</DigestValue><SignatureValue>Zm9v"
                                 "</SignatureValue>",
       false, "", ""},
      {"signature does not decode", "<DigestValue>Zm9v</DigestValue><SignatureValue>Z"
                                    "</SignatureValue>",
       false, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<char> digest{'o', 'l', 'd'};
    std::vector<char> signature{'o', 'l', 'd'};
    EXPECT_EQ(c.parsed, XmlSignature().parse(c.text, digest, signature));
    EXPECT_EQ(bytes(c.parsed ? c.digest : "old"), digest);
    EXPECT_EQ(bytes(c.parsed ? c.signature : "old"), signature);
  }
}

}  // namespace
