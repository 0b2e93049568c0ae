// The ".reg" reader: decoding, header, key sections and value lines.
#include "windows/registry/RegFileParser.h"

#include <string_view>

#include "platform/Utf8.h"
#include "windows/registry/RegFileException.h"
#include "windows/registry/RegistryLimits.h"
#include "windows/registry/Utf16.h"

namespace windows::registry {
namespace {

// This header marks the Unicode format, where hex string data is UTF-16LE. REGEDIT4 keeps hex
// bytes as they are.
constexpr std::string_view unicodeHeader = "Windows Registry Editor Version 5.00";
constexpr std::string_view ansiHeader = "REGEDIT4";

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  // A line of only blanks trims to an empty view.
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// prefix must be given in lowercase; only the text's ASCII capitals are lowered before comparing.
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The number of 1 to maxDigits hexadecimal digits, none otherwise.
std::optional<DWORD> hexNumber(std::string_view digits, std::size_t maxDigits) {
  // The digit limit keeps the result in range: 8 digits fit a DWORD, 2 fit a byte. For example,
  // "ff" gives 255 and "1ff" with maxDigits 2 gives none.
  if (digits.empty() || digits.size() > maxDigits) return std::nullopt;
  DWORD number = 0;
  for (char c : digits) {
    const int digit = hexDigit(c);
    if (digit < 0) return std::nullopt;
    number = (number << 4) | static_cast<DWORD>(digit);
  }
  return number;
}

[[noreturn]] void fail(std::size_t line, const std::string& what) {
  throw RegFileException("Error in the registry file, line " + std::to_string(line) + ": " + what);
}

// The file's text in UTF-8.
std::string decode(const std::string& bytes) {
  // The FF FE mark selects UTF-16LE, and the mark itself is not decoded.
  if (bytes.size() >= 2 && bytes[0] == '\xff' && bytes[1] == '\xfe') {
    std::optional<std::string> text = utf16leToUtf8(std::string_view(bytes).substr(2));
    if (!text) fail(1, "the file starts as UTF-16LE text but is not well-formed UTF-16LE.");
    return *text;
  }
  if (bytes.size() >= 2 && bytes[0] == '\xfe' && bytes[1] == '\xff') {
    fail(1, "UTF-16 big-endian files are not supported; save it as UTF-16LE or UTF-8.");
  }
  // A UTF-8 mark is dropped, and anything else is taken as UTF-8 and checked. Lines are counted on
  // the way, so the message names the line of the first bad sequence.
  std::string text = bytes.compare(0, 3, "\xef\xbb\xbf") == 0 ? bytes.substr(3) : bytes;
  char32_t ignored = 0;
  std::size_t line = 1;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = platform::decodeUtf8(text, i, ignored);
    if (length == 0) fail(line, "the text is neither UTF-16LE with a byte-order mark nor UTF-8.");
    if (text[i] == '\n') ++line;
    i += length;
  }
  return text;
}

class Parser {
 public:
  explicit Parser(const std::string& text) : _text(text) {
    // Running to start == size keeps the empty line after a final LF, and an empty text gives one
    // empty line. The views point into _text, which must outlive the Parser.
    for (std::size_t start = 0; start <= _text.size();) {
      std::size_t end = _text.find('\n', start);
      if (end == std::string::npos) end = _text.size();
      std::string_view line = std::string_view(_text).substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      _lines.push_back(line);
      start = end + 1;
    }
  }

  RegFile parse() {
    // The header must match exactly, case included, apart from surrounding blanks.
    const std::string_view header = _lines.empty() ? std::string_view() : trimmed(_lines[0]);
    if (header == unicodeHeader) {
      _unicode = true;
    } else if (header != ansiHeader) {
      fail(1,
           "the first line must be \"Windows Registry Editor Version 5.00\" or "
           "\"REGEDIT4\".");
    }
    RegFile file;
    for (_index = 1; _index < _lines.size(); ++_index) {
      const std::string_view line = trimmed(_lines[_index]);
      // Blank lines and lines starting with ';' are skipped.
      if (line.empty() || line.front() == ';') continue;
      if (line.front() == '[') {
        file.keys.push_back(parseKey(line));
      } else if (line.front() == '"' || line.front() == '@') {
        if (file.keys.empty()) fail(lineNumber(), "a value comes before any key.");
        // A deleted key's section cannot set values.
        if (file.keys.back().remove) fail(lineNumber(), "a value under a key that is deleted.");
        file.keys.back().values.push_back(parseValue(line));
      } else {
        fail(lineNumber(), "expected a [key], a value or a comment, found: " + std::string(line));
      }
    }
    return file;
  }

 private:
  // _index counts from 0, so lineNumber gives the 1-based line for messages.
  std::size_t lineNumber() const { return _index + 1; }

  RegFileKey parseKey(std::string_view line) {
    if (line.back() != ']') fail(lineNumber(), "a key line must end with ']'.");
    // The line was trimmed and starts with '[', so the name is everything between the brackets;
    // "[]" gives an empty name, which parseKeyName then judges.
    std::string_view name = line.substr(1, line.size() - 2);
    RegFileKey key;
    key.line = lineNumber();
    if (!name.empty() && name.front() == '-') {
      key.remove = true;
      name.remove_prefix(1);
    }
    // The registry functions take names as C strings: a NUL would cut the name short.
    if (name.find('\0') != std::string_view::npos) fail(lineNumber(), "a key name holds a NUL.");
    const std::optional<KeyName> parsed = parseKeyName(std::string(name));
    if (!parsed) fail(lineNumber(), "not a key name with a known root: " + std::string(name));
    key.root = parsed->root;
    key.path = parsed->path;
    // What the registry would refuse is refused here, before anything is applied.
    if (auto reason = keyRefusal(key.root, key.path, key.remove)) fail(lineNumber(), *reason);
    return key;
  }

  RegFileValue parseValue(std::string_view line) {
    // The first line is kept because parseHex may move _index through continuation lines, while a
    // refusal is reported at the value's start.
    const std::size_t valueLine = lineNumber();
    RegFileValue entry;
    std::string_view rest = line;
    if (rest.front() == '@') {
      rest.remove_prefix(1);
    } else {
      rest.remove_prefix(1);
      entry.value.name = parseQuoted(rest, true);
      if (entry.value.name.find('\0') != std::string::npos) {
        fail(lineNumber(), "a value name holds a NUL.");
      }
    }
    rest = trimmed(rest);
    if (rest.empty() || rest.front() != '=')
      fail(lineNumber(), "expected '=' after the value name.");
    rest = trimmed(rest.substr(1));

    // name=- deletes the value; its data is never parsed, and valueRefusal skips it.
    if (rest == "-") {
      entry.remove = true;
    } else if (!rest.empty() && rest.front() == '"') {
      rest.remove_prefix(1);
      entry.value.type = REG_SZ;
      entry.value.data = parseQuoted(rest, false);
      // The terminating zero is added, as the writer expects for a quoted REG_SZ.
      entry.value.data += '\0';
      if (!trimmed(rest).empty()) fail(lineNumber(), "text after the closing quote.");
    } else if (startsWithIgnoringCase(rest, "dword:")) {
      const std::optional<DWORD> number = hexNumber(rest.substr(6), 8);
      if (!number)
        fail(lineNumber(), "a dword needs 1 to 8 hexadecimal digits: " + std::string(rest));
      entry.value.type = REG_DWORD;
      // The number is stored little-endian: dword:0000001f gives the bytes 1F 00 00 00.
      for (int shift = 0; shift < 32; shift += 8) {
        entry.value.data += static_cast<char>((*number >> shift) & 0xFF);
      }
    } else if (startsWithIgnoringCase(rest, "hex")) {
      parseHex(rest.substr(3), entry.value);
    } else {
      fail(lineNumber(), "unknown value data: " + std::string(rest));
    }
    if (!entry.remove) {
      if (auto reason = valueRefusal(entry.value)) fail(valueLine, *reason);
    }
    return entry;
  }

  // A quoted text from after its opening quote; rest is left after the closing one. In a
  // name, \r and \n stand for the line breaks a name may hold.
  std::string parseQuoted(std::string_view& rest, bool name) {
    std::string text;
    for (std::size_t i = 0; i < rest.size(); ++i) {
      const char c = rest[i];
      if (c == '"') {
        rest.remove_prefix(i + 1);
        return text;
      }
      if (c == '\\') {
        // A backslash at the line's end sees '\0', which is not an allowed escape, and fails.
        const char next = i + 1 == rest.size() ? '\0' : rest[i + 1];
        if (name && (next == 'r' || next == 'n')) {
          text += next == 'r' ? '\r' : '\n';
          ++i;
          continue;
        }
        if (next != '\\' && next != '"') {
          fail(lineNumber(), name ? "in a quoted name only \\\\, \\\", \\r and \\n may follow a backslash."
                                  : "in quoted text only \\\\ and \\\" may follow a backslash.");
        }
        ++i;
      }
      text += rest[i];
    }
    // No closing quote on the line fails here; fail never returns.
    fail(lineNumber(), "a quoted text has no closing quote.");
  }

  // hex:..., or hex(TYPE):..., with lines continued by a final backslash.
  void parseHex(std::string_view rest, RegistryValue& value) {
    // A bare hex: means REG_BINARY; hex(2): sets type 2, for example.
    value.type = REG_BINARY;
    if (!rest.empty() && rest.front() == '(') {
      const std::size_t close = rest.find(')');
      const std::optional<DWORD> type =
          close == std::string_view::npos ? std::nullopt : hexNumber(rest.substr(1, close - 1), 8);
      if (!type) fail(lineNumber(), "hex( must hold a type of 1 to 8 hexadecimal digits.");
      value.type = *type;
      rest.remove_prefix(close + 1);
    }
    if (rest.empty() || rest.front() != ':') fail(lineNumber(), "expected ':' after hex.");
    rest.remove_prefix(1);

    std::string bytes;
    const std::size_t firstLine = lineNumber();
    for (;;) {
      rest = trimmed(rest);
      // A final backslash continues the bytes on the next raw line, which is trimmed at the top of
      // the loop.
      const bool continued = !rest.empty() && rest.back() == '\\';
      if (continued) rest.remove_suffix(1);
      std::size_t start = 0;
      while (start < rest.size()) {
        std::size_t comma = rest.find(',', start);
        const bool last = comma == std::string_view::npos;
        if (last) comma = rest.size();
        const std::string_view token = trimmed(rest.substr(start, comma - start));
        const std::optional<DWORD> byte = hexNumber(token, 2);
        // A comma may end the line; nowhere else may a byte be missing.
        if (!byte && !(token.empty() && last && start > 0)) {
          fail(lineNumber(), "expected bytes as two hexadecimal digits between commas, found: " +
                                 std::string(token));
        }
        if (byte) bytes += static_cast<char>(*byte);
        start = comma + 1;
      }
      if (!continued) break;
      // A continuation on the last line has nothing to continue with and fails.
      if (_index + 1 >= _lines.size()) fail(lineNumber(), "the last line ends with '\\'.");
      rest = _lines[++_index];
    }
    // In the REGEDIT4 format, string bytes are kept as they are.
    if (_unicode &&
        (value.type == REG_SZ || value.type == REG_EXPAND_SZ || value.type == REG_MULTI_SZ)) {
      std::optional<std::string> text = utf16leToUtf8(bytes);
      if (!text) fail(firstLine, "the string's bytes are not well-formed UTF-16LE.");
      bytes = std::move(*text);
    }
    value.data = std::move(bytes);
  }

  const std::string& _text;
  std::vector<std::string_view> _lines;
  std::size_t _index = 0;
  bool _unicode = false;
};

}  // namespace

RegFile parseRegFile(const std::string& bytes) {
  // text lives until parsing ends, so the Parser's line views stay valid.
  const std::string text = decode(bytes);
  return Parser(text).parse();
}

}  // namespace windows::registry
