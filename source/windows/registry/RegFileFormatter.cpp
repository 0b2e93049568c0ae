// The ".reg" writer, in the layout of the system's registry editor.
#include "windows/registry/RegFileFormatter.h"

#include <cstdio>
#include <ostream>
#include <sstream>

#include "platform/Utf8.h"
#include "windows/registry/RegFileException.h"
#include "windows/registry/RegistryKeyNameConverter.h"
#include "windows/registry/Utf16.h"

namespace windows::registry {
namespace {

// The editor wraps hex data before a line grows past this many characters.
constexpr std::size_t lineWidth = 80;
// Text is converted and written in pieces of about this many bytes.
constexpr std::size_t pieceSize = 1 << 16;

// Backslash and quote get a backslash before them, and CR and LF become \r and \n. For example,
// a"b\c is written "a\"b\\c".
void appendQuoted(std::string& out, const std::string& text) {
  out += '"';
  for (char c : text) {
    if (c == '\r') {
      out += "\\r";
      continue;
    }
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
}

// A string the editor writes between quotes: one terminating zero and no other, no line
// break, UTF-8.
bool isPlainString(const std::string& data) {
  // Only data ending in a single zero qualifies: "ab\0" is written quoted, while "ab\0\0" or
  // "a\rb\0" fall to hex. The quoted form then reads back to the same bytes.
  if (data.empty() || data.back() != '\0') return false;
  const std::string_view text(data.data(), data.size() - 1);
  return text.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos &&
         platform::isUtf8(text);
}

// where names the text, and is made only for the message.
template <class Where>
void checkUtf8(const std::string& text, Where where) {
  // where is called only on failure, so the message text is built only then.
  if (!platform::isUtf8(text)) {
    throw RegFileException("The registry file cannot hold text that is not UTF-8, as in: " +
                           where());
  }
}

}  // namespace

RegFileWriter::RegFileWriter(std::ostream& out) : _out(out) {
  // The byte-order mark goes out as raw bytes; the header waits in _text and is converted with the
  // first flush.
  _out.write("\xff\xfe", 2);
  _text = "Windows Registry Editor Version 5.00\r\n\r\n";
}

void RegFileWriter::key(HKEY root, const std::string& path, bool remove) {
  // The key is always written with the long root name, whatever name it was read with.
  _key = RegistryKeyNameConverter(false).toString(root);
  if (!path.empty()) (_key += '\\') += path;
  if (_key.find_first_of("\r\n") != std::string::npos) {
    throw RegFileException(
        "The key name cannot be written in a registry file, it holds a line break: " + _key);
  }
  checkUtf8(_key, [&] { return _key; });
  // A blank line separates sections, so none is written before the first key.
  if (!_firstKey) _text += "\r\n";  // ends the previous key's section
  _firstKey = false;
  _text += remove ? "[-" : "[";
  _text += _key;
  _text += "]\r\n";
  // _text is flushed once it reaches 64 KiB. Because it holds only whole lines, no character is
  // split across two pieces.
  if (_text.size() >= pieceSize) flush();
}

void RegFileWriter::value(const RegistryValue& value, bool remove) {
  checkUtf8(value.name, [&] { return _key + "\\" + value.name; });
  std::string line;
  // An empty name is the key's default value, written @.
  if (value.name.empty()) {
    line += '@';
  } else {
    appendQuoted(line, value.name);
  }
  line += '=';
  if (remove) {
    line += "-\r\n";
  } else if (value.type == REG_SZ && isPlainString(value.data)) {
    // The terminating zero is dropped here; the reader appends it again.
    appendQuoted(line, value.data.substr(0, value.data.size() - 1));
    line += "\r\n";
  } else if (value.type == REG_DWORD && value.data.size() == 4) {
    DWORD number = 0;
    // The four bytes are little-endian: data 1F 00 00 00 gives 0x1f, written dword:0000001f.
    for (int i = 3; i >= 0; --i)
      number = (number << 8) | static_cast<unsigned char>(value.data[i]);
    char digits[24];
    std::snprintf(digits, sizeof digits, "dword:%08x\r\n", static_cast<unsigned>(number));
    line += digits;
  } else {
    appendHexValue(line, value);
  }
  _text += line;
  if (_text.size() >= pieceSize) flush();
}

void RegFileWriter::appendHexValue(std::string& line, const RegistryValue& value) {
  std::string bytes = value.data;
  // String types go out as UTF-16LE bytes, which the reader turns back into UTF-8 in the Unicode
  // format.
  if (value.type == REG_SZ || value.type == REG_EXPAND_SZ || value.type == REG_MULTI_SZ) {
    std::optional<std::string> unicode = utf8ToUtf16le(value.data);
    if (!unicode) {
      throw RegFileException(
          "The registry file cannot hold string data that is not UTF-8, as in: " + _key + "\\" +
          value.name);
    }
    bytes = std::move(*unicode);
  }
  if (value.type == REG_BINARY) {
    line += "hex:";
  } else {
    char type[16];
    // Other types carry their number in hexadecimal, as in hex(2): for REG_EXPAND_SZ or hex(7):
    // for REG_MULTI_SZ.
    std::snprintf(type, sizeof type, "hex(%x):", static_cast<unsigned>(value.type));
    line += type;
  }
  // Bytes as "xx,xx", continued on lines indented by two spaces.
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(bytes[i]));
    line += digits;
    // No comma follows the last byte; empty data leaves just hex: and the line end.
    if (i + 1 == bytes.size()) break;
    line += ',';
    // Width is counted from lineStart, and the first line includes the name. When another "xx,"
    // would pass 78 characters, a backslash ends the line and the next one starts with two spaces.
    if (line.size() - lineStart + 3 > lineWidth - 2) {
      line += "\\\r\n";
      lineStart = line.size();
      line += "  ";
    }
  }
  line += "\r\n";
}

void RegFileWriter::finish() {
  // The final section also gets its closing blank line, but only when some key was written.
  if (!_firstKey) _text += "\r\n";
  flush();
  _out.flush();
}

void RegFileWriter::flush() {
  std::optional<std::string> unicode = utf8ToUtf16le(_text);
  if (!unicode) throw RegFileException("The registry file's text is not UTF-8.");
  _out.write(unicode->data(), static_cast<std::streamsize>(unicode->size()));
  // The buffer is cleared even if the stream failed; finish's caller checks the stream's state.
  _text.clear();
}

std::string formatRegFile(const RegFile& file) {
  std::ostringstream out;
  // Each key is followed by its values, in the order they are held.
  RegFileWriter writer(out);
  for (const RegFileKey& key : file.keys) {
    writer.key(key.root, key.path, key.remove);
    for (const RegFileValue& entry : key.values) writer.value(entry.value, entry.remove);
  }
  writer.finish();
  return std::move(out).str();
}

}  // namespace windows::registry
