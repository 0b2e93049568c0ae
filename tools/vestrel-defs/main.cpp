// vestrel-defs: the publisher's tool for keys, definition containers, detached signatures
// and update descriptors.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compression/ZlibCompressionStream.h"
#include "compression/ZlibUncompressionStream.h"
#include "encryption/pki/MsCheckSignature.h"
#include "encryption/pki/MsCreateSignature.h"
#include "encryption/pki/RsaKeyPair.h"
#include "encryption/pki/XmlSignature.h"
#include "exceptions/Exception.h"
#include "io/file/FileHelper.h"
#include "io/file/TestStreamImpl.h"
#include "platform/NativePath.h"
#include "UpdateServer.h"

namespace {

// Exit statuses as the usage text states them.
constexpr int exitSuccess = 0;
constexpr int exitMismatch = 1;
constexpr int exitError = 2;

// The engine loads stored definitions with this limit; packing with it too means every
// container written here can be loaded.
constexpr std::uint32_t storedDefinitionsLimit = 512000000;

// Printed as is for --help or -h.
constexpr std::string_view usage = R"(Usage: vestrel-defs COMMAND ARGUMENTS...

Commands:
  keygen PRIVATE-KEY PUBLICKEY [--bits N]
      Make a new RSA key pair (N bits, default 2048, 1024 to 16384). The private key is
      written as unencrypted PKCS #8 PEM, readable by its owner only; an existing
      PRIVATE-KEY is never overwritten. The public key is written as a CryptoAPI
      PUBLICKEYBLOB, the program's "publickey.dat".
  publickey PRIVATE-KEY PUBLICKEY
      Write the PUBLICKEYBLOB of an existing private key.
  pack XML CONTAINER
      Compress definitions XML into a ".xml.ves" container.
  unpack CONTAINER XML
      Write the XML that a ".xml.ves" container holds.
  sign DEFINITIONS PRIVATE-KEY SIGNATURE [--uri URI]
      Write the detached signature text ("definitions-sig.xml") of the uncompressed
      definitions XML. The reference URI is URI, by default the file name of DEFINITIONS.
  verify DEFINITIONS SIGNATURE PUBLICKEY
      Check a detached signature against the definitions with a PUBLICKEYBLOB.
  descriptor OUTPUT COUNTER SIZE URL...
      Write an update descriptor: update counter COUNTER, one definitions item of SIZE
      bytes with one mirror URL each (each ending in ".xml.ves"; the signature is expected
      at the same URL with "-sig.xml" in place of ".xml.ves").
  serve FOLDER [--address A] [--port N] [OPTIONS]
      Serve the files of FOLDER (descriptor, containers, signatures) over HTTP at
      address A (default 127.0.0.1) and port N (default: a free one) until ended. Prints
      "Serving FOLDER at URL" first, then "GET TARGET STATUS USER-AGENT" per request.
      Missing files get a 404 error page. To test clients, the answers can misbehave:
        --throttle B      send the body at B bytes per second
        --error-page S    answer with an error page of status S (400 to 599)
        --close-after B   close the connection after B bytes of the body
        --stall-after B   stop sending after B bytes, keeping the connection open
        --endless         send a body that never ends
        --redirect URL    answer with a redirect to URL
        --only NAME       misbehave for files named NAME only (repeatable)

DEFINITIONS may be plain XML or a container: a file that unpacks as a container is one;
any other file must be XML, its first character '<' after an optional UTF-8 byte order
mark and white space.

Exit status: 0 on success; 1 when verify finds that the signature does not match;
2 on any error (bad arguments, a file that cannot be read, parsed or written), with one
line on standard error.
)";

// An error to report in one line, ending the program with exitError.
struct ToolError {
  // Already one line; main prints it after the tool's name.
  std::string message;
};

// The text on one line: line breaks become blanks, other control bytes are escaped.
std::string oneLine(std::string_view text) {
  std::string line;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      if (!line.empty() && line.back() != ' ') line += ' ';
    } else if (byte < 0x20 || byte == 0x7F) {
      if (c == '\r' || c == '\t') continue;
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      line += escaped;
    } else {
      line += c;
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// Library failures become ToolError with the path in front, so the one-line report says which file
// failed.
std::string readFile(const std::string& path) {
  try {
    return io::file::FileHelper::loadFile(path);
  } catch (const exceptions::Exception& e) {
    throw ToolError{"cannot read " + path + ": " + oneLine(e.getMessage())};
  }
}

void writeFile(const std::string& path, const std::string& data) {
  try {
    io::file::FileHelper::saveFile(path, data, std::ios::binary);
  } catch (const exceptions::Exception& e) {
    throw ToolError{"cannot write " + path + ": " + oneLine(e.getMessage())};
  }
}

std::vector<char> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// A whole number within [minimum, maximum], decimal digits only.
std::uint32_t number(const std::string& text, const std::string& what, std::uint32_t minimum,
                     std::uint32_t maximum) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < minimum ||
      value > maximum) {
    throw ToolError{what + " must be a whole number from " + std::to_string(minimum) + " to " +
                    std::to_string(maximum) + ", not '" + text + "'"};
  }
  return value;
}

// A byte order mark and blanks are skipped, then the first remaining byte must be '<'. An empty or
// all-blank file is not XML.
bool looksLikeXml(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  const std::size_t first = bytes.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && bytes[first] == '<';
}

// The definitions XML in a file that is a container or plain XML.
std::vector<char> definitionsXml(const std::string& path) {
  std::vector<char> input = bytesOf(readFile(path));
  std::vector<char> xml;
  try {
    compression::ZlibUncompressionStream().uncompress(xml, input, storedDefinitionsLimit);
    return xml;
  } catch (const exceptions::Exception& e) {
    if (looksLikeXml(std::string_view(input.data(), input.size()))) return input;
    throw ToolError{path + " is neither a definitions container nor XML: " +
                    oneLine(e.getMessage())};
  }
}

// Failures to read or parse the key name the key file.
encryption::pki::RsaKeyPair privateKey(const std::string& path) {
  try {
    return encryption::pki::RsaKeyPair::fromPrivateKeyPem(readFile(path));
  } catch (const exceptions::Exception& e) {
    throw ToolError{path + ": " + oneLine(e.getMessage())};
  }
}

// Escapes the characters that matter in element text and double-quoted attributes.
std::string xmlEscaped(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

// The command line after the command's name: positional arguments in order, and the
// values of the options the command knows.
struct Arguments {
  std::vector<std::string> positional;
  // Each option given, with its values in order (none for a flag).
  std::map<std::string, std::vector<std::string>> options;

  // The option's last value, if it was given.
  std::optional<std::string> value(const std::string& option) const {
    const auto found = options.find(option);
    if (found == options.end() || found->second.empty()) return std::nullopt;
    return found->second.back();
  }
  bool has(const std::string& option) const { return options.count(option) != 0; }
};

// options take a value each; flags none.
Arguments parseArguments(const std::vector<std::string>& words, const std::vector<std::string>& options,
                         const std::vector<std::string>& flags) {
  Arguments arguments;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (!word.starts_with("--")) {
      arguments.positional.push_back(word);
      continue;
    }
    if (std::find(flags.begin(), flags.end(), word) != flags.end()) {
      // operator[] inserts an empty list, which records that the flag was given.
      arguments.options[word];
      continue;
    }
    if (std::find(options.begin(), options.end(), word) == options.end()) {
      throw ToolError{"unknown option " + word + " (see --help)"};
    }
    if (i + 1 == words.size()) throw ToolError{"option " + word + " needs a value"};
    arguments.options[word].push_back(words[++i]);
  }
  return arguments;
}

// The positional indices are safe because run() has already checked the count.
int keygen(const Arguments& arguments) {
  const std::string& privatePath = arguments.positional[0];
  const std::optional<std::string> bitsOption = arguments.value("--bits");
  const std::uint32_t bits =
      bitsOption ? number(*bitsOption, "--bits", encryption::pki::RsaKeyPair::minimumBits,
                              encryption::pki::RsaKeyPair::maximumBits)
                     : encryption::pki::RsaKeyPair::defaultBits;
  // Checked before generating, so an existing key file fails fast and is left untouched.
  if (io::file::FileHelper::fileExists(privatePath)) {
    throw ToolError{privatePath + " already exists; a private key is never overwritten"};
  }
  const auto key = encryption::pki::RsaKeyPair::generate(bits);
  // The file is made private while still empty, and replacing it keeps its permissions.
  writeFile(privatePath, "");
  std::error_code ec;
  // Sets the permissions to owner read and write only, replacing any others. A failure stops
  // before the key is written.
  std::filesystem::permissions(platform::nativePath(privatePath),
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                               ec);
  if (ec) throw ToolError{"cannot restrict the permissions of " + privatePath + ": " + ec.message()};
  writeFile(privatePath, key.privateKeyPem());
  // The public key is written only after the private key was saved.
  writeFile(arguments.positional[1], key.publicKeyBlob());
  return exitSuccess;
}

int publickey(const Arguments& arguments) {
  writeFile(arguments.positional[1], privateKey(arguments.positional[0]).publicKeyBlob());
  return exitSuccess;
}

// Reads the first file, turns it into the second with step; verb names the step in errors.
int convert(const Arguments& arguments, const std::string& verb,
            const std::function<void(std::vector<char>&, const std::vector<char>&)>& step) {
  std::vector<char> result;
  try {
    step(result, bytesOf(readFile(arguments.positional[0])));
  } catch (const exceptions::Exception& e) {
    throw ToolError{"cannot " + verb + " " + arguments.positional[0] + ": " + oneLine(e.getMessage())};
  }
  writeFile(arguments.positional[1], std::string(result.begin(), result.end()));
  return exitSuccess;
}

int pack(const Arguments& arguments) {
  return convert(arguments, "pack", [](std::vector<char>& container, const std::vector<char>& xml) {
    // Uses the same limit as loading, so the engine can load every container this writes.
    compression::ZlibCompressionStream().compress(container, xml, storedDefinitionsLimit);
  });
}

int unpack(const Arguments& arguments) {
  return convert(arguments, "unpack", [](std::vector<char>& xml, const std::vector<char>& container) {
    compression::ZlibUncompressionStream().uncompress(xml, container, storedDefinitionsLimit);
  });
}

// The signature is always over the uncompressed XML, whether DEFINITIONS is a container or plain
// XML. The default URI is the file name only: "/tmp/defs.xml.ves" gives "defs.xml.ves".
int sign(const Arguments& arguments) {
  const std::string& definitionsPath = arguments.positional[0];
  const std::vector<char> xml = definitionsXml(definitionsPath);
  const auto key = privateKey(arguments.positional[1]);
  const std::string uri =
      arguments.value("--uri").value_or(std::filesystem::path(definitionsPath).filename().string());
  std::string text;
  try {
    const auto signature = encryption::pki::MsCreateSignature().sign(key, xml);
    text = encryption::pki::XmlSignature().create(signature.digest, signature.signature, uri);
  } catch (const exceptions::Exception& e) {
    throw ToolError{"cannot sign " + definitionsPath + ": " + oneLine(e.getMessage())};
  }
  writeFile(arguments.positional[2], text);
  return exitSuccess;
}

// An unreadable or malformed file exits with 2; a well-formed signature that does not match exits
// with 1.
int verify(const Arguments& arguments) {
  const std::string& definitionsPath = arguments.positional[0];
  const std::string& signaturePath = arguments.positional[1];
  const std::vector<char> xml = definitionsXml(definitionsPath);
  std::vector<char> digest;
  std::vector<char> signature;
  if (!encryption::pki::XmlSignature().parse(readFile(signaturePath), digest, signature)) {
    throw ToolError{signaturePath + " is not a signature text: a DigestValue or SignatureValue "
                    "is missing or not Base64"};
  }
  // The check takes streams, so the key bytes and the decoded signature are wrapped in
  // TestStreamImpl.
  io::file::TestStreamImpl publicKey(readFile(arguments.positional[2]));
  io::file::TestStreamImpl signatureStream(std::string(signature.begin(), signature.end()));
  bool matches = false;
  try {
    // Failures inside the check are reported against the public key file.
    matches = encryption::pki::MsCheckSignature().check(publicKey, xml, signatureStream);
  } catch (const exceptions::Exception& e) {
    throw ToolError{arguments.positional[2] + ": " + oneLine(e.getMessage())};
  }
  if (!matches) {
    std::cerr << "vestrel-defs: the signature in " << signaturePath << " does not match "
              << definitionsPath << " with the public key " << arguments.positional[2] << "\n";
    return exitMismatch;
  }
  std::cout << definitionsPath << ": signature matches\n";
  return exitSuccess;
}

// Counter and size are limited to 0 through 2147483647, the largest signed 32-bit value. Every URL
// is checked before anything is written, and the count check in run() ensures at least one URL.
int descriptor(const Arguments& arguments) {
  const std::vector<std::string>& words = arguments.positional;
  const std::uint32_t counter = number(words[1], "COUNTER", 0, 2147483647);
  const std::uint32_t size = number(words[2], "SIZE", 0, 2147483647);
  std::string urls;
  for (std::size_t i = 3; i < words.size(); ++i) {
    if (!words[i].ends_with(".xml.ves")) {
      throw ToolError{"the URL " + words[i] + " does not end in \".xml.ves\""};
    }
    // Each mirror URL is escaped and written as its own element, in the order given.
    urls += "        <url>" + xmlEscaped(words[i]) + "</url>\n";
  }
  writeFile(words[0],
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<vestrel-update>\n"
            "  <derivate-product-info>\n"
            "    <update-counter>" + std::to_string(counter) + "</update-counter>\n"
            "    <items>\n"
            "      <item type=\"vestrel-definition\" size=\"" + std::to_string(size) + "\">\n" +
            urls +
            "      </item>\n"
            "    </items>\n"
            "  </derivate-product-info>\n"
            "</vestrel-update>\n");
  return exitSuccess;
}

// Checks the folder before parsing the options, so a wrong folder is reported first.
int serve(const Arguments& arguments) {
  vestrel_defs::ServeOptions options;
  options.folder = arguments.positional[0];
  std::error_code ec;
  if (!std::filesystem::is_directory(platform::nativePath(options.folder), ec)) {
    throw ToolError{options.folder + " is not a folder"};
  }
  options.address = arguments.value("--address").value_or(options.address);
  // Port 0 is allowed and means a free port.
  if (const auto port = arguments.value("--port")) options.port = static_cast<int>(number(*port, "--port", 0, 65535));
  // Every --only value is kept, so repeating the option adds names; at() cannot fail after has().
  if (arguments.has("--only")) options.affected = arguments.options.at("--only");
  if (const auto throttle = arguments.value("--throttle")) {
    options.throttle = number(*throttle, "--throttle", 1, 1000000000);
  }
  if (const auto status = arguments.value("--error-page")) {
    options.errorStatus = static_cast<int>(number(*status, "--error-page", 400, 599));
  }
  // Limits up to 4294967295, the largest uint32 value.
  if (const auto bytes = arguments.value("--close-after")) options.closeAfter = number(*bytes, "--close-after", 0, 4294967295u);
  if (const auto bytes = arguments.value("--stall-after")) options.stallAfter = number(*bytes, "--stall-after", 0, 4294967295u);
  options.endless = arguments.has("--endless");
  options.redirect = arguments.value("--redirect").value_or("");
  return vestrel_defs::serve(options);
}

// Command describes one subcommand: its name, positional count, options, flags and the function
// that runs it.
struct Command {
  std::string_view name;
  std::size_t arguments;  // positional ones
  bool moreAllowed;       // further positional arguments (descriptor's URLs)
  std::vector<std::string> options;
  std::function<int(const Arguments&)> run;
  std::vector<std::string> flags = {};
};

// The table is built once, on first use.
const std::vector<Command>& commands() {
  static const std::vector<Command> all = {
      {"keygen", 2, false, {"--bits"}, keygen},
      {"publickey", 2, false, {}, publickey},
      {"pack", 2, false, {}, pack},
      {"unpack", 2, false, {}, unpack},
      {"sign", 3, false, {"--uri"}, sign},
      {"verify", 3, false, {}, verify},
      {"descriptor", 4, true, {}, descriptor},
      {"serve", 1, false,
       {"--address", "--port", "--only", "--throttle", "--error-page", "--close-after", "--stall-after",
        "--redirect"},
       serve, {"--endless"}},
  };
  return all;
}

// A --help or -h anywhere wins, even as an option's value: "serve --redirect --help" prints the
// usage.
int run(const std::vector<std::string>& words) {
  if (words.empty()) throw ToolError{"no command given (see --help)"};
  for (const std::string& word : words) {
    if (word == "--help" || word == "-h") {
      std::cout << usage;
      return exitSuccess;
    }
  }
  // Commands are matched by exact name.
  for (const Command& command : commands()) {
    if (command.name != words[0]) continue;
    const Arguments arguments =
        parseArguments({words.begin() + 1, words.end()}, command.options, command.flags);
    const std::size_t count = arguments.positional.size();
    // Example: "descriptor out 1 100" has 3 positional arguments and fails with "descriptor takes
    // 4 or more arguments, not 3".
    if (count < command.arguments || (count > command.arguments && !command.moreAllowed)) {
      throw ToolError{std::string(command.name) + " takes " + std::to_string(command.arguments) +
                      (command.moreAllowed ? " or more" : "") + " arguments, not " +
                      std::to_string(count) + " (see --help)"};
    }
    return command.run(arguments);
  }
  throw ToolError{"unknown command " + words[0] + " (see --help)"};
}

}  // namespace

// Each error path prints one line with the tool's name and falls through to exit status 2.
// ToolError messages are printed as they are, and library messages are flattened with oneLine.
int main(int argc, char** argv) {
  try {
    return run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const ToolError& error) {
    std::cerr << "vestrel-defs: " << error.message << "\n";
  } catch (const exceptions::Exception& e) {
    std::cerr << "vestrel-defs: " << oneLine(e.getMessage()) << "\n";
  } catch (const std::exception& e) {
    std::cerr << "vestrel-defs: " << e.what() << "\n";
  }
  return exitError;
}
