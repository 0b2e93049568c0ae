// The publisher's tool, run as a program: round trips, exit statuses and its one-line errors.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TempDirectory.h"

namespace {

using testing_support::readFile;
using testing_support::TempDirectory;
using testing_support::writeFile;

const std::string testData = std::string(VESTREL_TEST_DATA) + "/signing/";

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

std::string quoted(const std::string& word) {
  std::string result = "'";
  for (const char c : word) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return result + "'";
}

// Runs the tool in the current directory with words as its arguments.
Outcome run(const std::vector<std::string>& words) {
  std::string command = quoted(VESTREL_DEFS_TOOL);
  for (const std::string& word : words) command += " " + quoted(word);
  command += " >tool.out 2>tool.err </dev/null";
  const int raw = std::system(command.c_str());
  Outcome outcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile("tool.out"), readFile("tool.err")};
  std::filesystem::remove("tool.out");
  std::filesystem::remove("tool.err");
  return outcome;
}

std::string context(const Outcome& outcome) {
  return "status " + std::to_string(outcome.status) + ", stderr: " + outcome.err;
}

// An error is one line on standard error and status 2.
void expectError(const Outcome& outcome, const std::string& part) {
  EXPECT_EQ(2, outcome.status) << context(outcome);
  EXPECT_EQ(0u, outcome.err.find("vestrel-defs: ")) << outcome.err;
  EXPECT_EQ(outcome.err.size() - 1, outcome.err.find('\n')) << outcome.err;
  EXPECT_NE(std::string::npos, outcome.err.find(part)) << outcome.err;
}

class VestrelDefsToolTest : public testing::Test {
 protected:
  void SetUp() override {
    writeFile("definitions.xml", readFile(testData + "test-definitions.xml"));
  }
  TempDirectory dir;
};

TEST_F(VestrelDefsToolTest, KeysContainersAndSignaturesRoundTrip) {
  Outcome keygen = run({"keygen", "private.pem", "publickey.dat", "--bits", "1024"});
  ASSERT_EQ(0, keygen.status) << context(keygen);
  EXPECT_EQ(0u, readFile("private.pem").find("-----BEGIN PRIVATE KEY-----"));
  EXPECT_EQ(std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
            std::filesystem::status("private.pem").permissions());
  EXPECT_EQ(20u + 128u, readFile("publickey.dat").size());
  ASSERT_EQ(0, run({"publickey", "private.pem", "again.dat"}).status);
  EXPECT_EQ(readFile("publickey.dat"), readFile("again.dat"));

  ASSERT_EQ(0, run({"pack", "definitions.xml", "definitions.xml.ves"}).status);
  const std::string container = readFile("definitions.xml.ves");
  const std::size_t length = readFile("definitions.xml").size();
  EXPECT_EQ(2 * length + 12, static_cast<unsigned char>(container[0]) +
                                 256u * static_cast<unsigned char>(container[1]));
  ASSERT_EQ(0, run({"unpack", "definitions.xml.ves", "back.xml"}).status);
  EXPECT_EQ(readFile("definitions.xml"), readFile("back.xml"));

  // Signing the container or its XML signs the same bytes.
  ASSERT_EQ(0, run({"sign", "definitions.xml.ves", "private.pem", "definitions-sig.xml"}).status);
  ASSERT_EQ(0, run({"sign", "definitions.xml", "private.pem", "plain-sig.xml", "--uri", "x"}).status);
  const std::string signature = readFile("definitions-sig.xml");
  EXPECT_NE(std::string::npos, signature.find("<Reference URI=\"definitions.xml.ves\">"));
  EXPECT_NE(std::string::npos, readFile("plain-sig.xml").find("<Reference URI=\"x\">"));
  EXPECT_EQ(signature.substr(signature.find("<DigestValue>")),
            readFile("plain-sig.xml").substr(readFile("plain-sig.xml").find("<DigestValue>")));

  for (const char* definitions : {"definitions.xml.ves", "definitions.xml"}) {
    const Outcome verify = run({"verify", definitions, "definitions-sig.xml", "publickey.dat"});
    EXPECT_EQ(0, verify.status) << definitions << ": " << context(verify);
    EXPECT_EQ(std::string(definitions) + ": signature matches\n", verify.out);
  }
}

TEST_F(VestrelDefsToolTest, VerifyTellsAMismatchFromAnError) {
  std::string changed = readFile("definitions.xml");
  changed[changed.find("7")] = '8';
  writeFile("changed.xml", changed);
  writeFile("with-bom.xml", "\xEF\xBB\xBF \n" + readFile("definitions.xml"));
  writeFile("values-missing-sig.xml", "<Signature></Signature>");
  writeFile("short.dat", "\x06\x02");
  writeFile("neither.bin", "definitions");
  ASSERT_EQ(0, run({"keygen", "other.pem", "other.dat", "--bits", "1024"}).status);
  const std::string sig = testData + "test-definitions-sig.xml";
  const std::string key = testData + "test-publickey.dat";

  const struct {
    const char* name;
    std::vector<std::string> words;
    int status;
    std::string message;
  } cases[] = {
      {"the committed pair", {"definitions.xml", sig, key}, 0, ""},
      {"one changed byte", {"changed.xml", sig, key}, 1, "does not match changed.xml"},
      {"another key", {"definitions.xml", sig, "other.dat"}, 1, "does not match"},
      {"XML with a byte order mark is other bytes", {"with-bom.xml", sig, key}, 1, "does not match"},
      {"no definitions file", {"missing.xml", sig, key}, 2, "cannot read missing.xml"},
      {"no signature file", {"definitions.xml", "missing-sig.xml", key}, 2, "cannot read"},
      {"a signature text without values", {"definitions.xml", "values-missing-sig.xml", key}, 2,
       "is not a signature text"},
      {"a malformed public key", {"definitions.xml", sig, "short.dat"}, 2,
       "Public Key blob size is: 2 bytes."},
      {"neither container nor XML", {"neither.bin", sig, key}, 2,
       "neither.bin is neither a definitions container nor XML"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> words{"verify"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    const Outcome outcome = run(words);
    if (c.status == 2) {
      expectError(outcome, c.message);
    } else {
      EXPECT_EQ(c.status, outcome.status) << context(outcome);
      EXPECT_NE(std::string::npos, outcome.err.find(c.message)) << outcome.err;
    }
  }
}

// The PEM text of a new RSA key of bits bits, made without the tool's own limits.
std::string rsaKeyPem(std::size_t bits) {
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", bits);
  BIO* target = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey(target, key, nullptr, nullptr, 0, nullptr, nullptr);
  char* text = nullptr;
  const long length = BIO_get_mem_data(target, &text);
  std::string pem(text, static_cast<std::size_t>(length));
  BIO_free(target);
  EVP_PKEY_free(key);
  return pem;
}

TEST_F(VestrelDefsToolTest, ArgumentErrorsAreOneLineAndChangeNothing) {
  writeFile("kept.pem", "a publisher's key");
  writeFile("weak.pem", rsaKeyPem(512));
  const struct {
    const char* name;
    std::vector<std::string> words;
    std::string message;
  } cases[] = {
      {"no command", {}, "no command given"},
      {"unknown command", {"frobnicate"}, "unknown command frobnicate"},
      {"too few arguments", {"pack", "definitions.xml"}, "pack takes 2 arguments, not 1"},
      {"too many arguments", {"unpack", "a", "b", "c"}, "unpack takes 2 arguments, not 3"},
      {"an option of another command", {"pack", "a", "b", "--bits", "1024"}, "unknown option --bits"},
      {"an option without its value", {"keygen", "a.pem", "a.dat", "--bits"}, "needs a value"},
      {"a key size out of range", {"keygen", "a.pem", "a.dat", "--bits", "512"},
       "--bits must be a whole number from 1024 to 16384"},
      {"a key size not a multiple of 8", {"keygen", "a.pem", "a.dat", "--bits", "2047"},
       "multiple of 8"},
      {"an existing private key", {"keygen", "kept.pem", "a.dat"}, "kept.pem already exists"},
      {"unpacking XML", {"unpack", "definitions.xml", "out.xml"}, "cannot unpack definitions.xml"},
      {"signing with a public key", {"sign", "definitions.xml", testData + "test-publickey.dat", "s.xml"},
       "Could not read an unencrypted PEM private key"},
      {"signing with a 512-bit key", {"sign", "definitions.xml", "weak.pem", "s.xml"},
       "weak.pem: The private key has 512 bits; keys under 1024 bits can be factored cheaply and are refused."},
      {"the public key of a 512-bit key", {"publickey", "weak.pem", "a.dat"}, "keys under 1024 bits"},
      {"a counter that is not a number", {"descriptor", "u.xml", "seven", "10", "http://a/d.xml.ves"},
       "COUNTER must be a whole number"},
      {"a negative size", {"descriptor", "u.xml", "7", "-1", "http://a/d.xml.ves"},
       "SIZE must be a whole number"},
      {"a URL of another name", {"descriptor", "u.xml", "7", "10", "http://a/d.xml"},
       "does not end in \".xml.ves\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectError(run(c.words), c.message);
  }
  EXPECT_EQ("a publisher's key", readFile("kept.pem"));
  for (const char* file : {"a.pem", "a.dat", "out.xml", "s.xml", "u.xml"}) {
    EXPECT_FALSE(std::filesystem::exists(file)) << file;
  }
}

TEST_F(VestrelDefsToolTest, HelpAndDescriptor) {
  const Outcome help = run({"--help"});
  EXPECT_EQ(0, help.status);
  EXPECT_EQ(0u, help.out.find("Usage: vestrel-defs COMMAND"));

  ASSERT_EQ(0, run({"descriptor", "update.xml", "42", "1234", "http://a.example/d.xml.ves",
                    "http://b.example/x?y=1&z=2/definitions.xml.ves"})
                   .status);
  EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<vestrel-update>\n"
            "  <derivate-product-info>\n"
            "    <update-counter>42</update-counter>\n"
            "    <items>\n"
            "      <item type=\"vestrel-definition\" size=\"1234\">\n"
            "        <url>http://a.example/d.xml.ves</url>\n"
            "        <url>http://b.example/x?y=1&amp;z=2/definitions.xml.ves</url>\n"
            "      </item>\n"
            "    </items>\n"
            "  </derivate-product-info>\n"
            "</vestrel-update>\n",
            readFile("update.xml"));
}

}  // namespace
