// The ".reg" writer, in the layout of the system's registry editor.
#include "windows/registry/RegFileFormatter.h"

#include <cstdio>

#include "platform/Utf8.h"
#include "windows/registry/RegFileException.h"
#include "windows/registry/RegistryKeyNameConverter.h"
#include "windows/registry/Utf16.h"

namespace windows::registry {
namespace {

// The editor wraps hex data before a line grows past this many characters.
constexpr std::size_t lineWidth = 80;

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

// A string the editor writes between quotes: one terminating zero and no other, no line
// break, UTF-8.
bool isPlainString(const std::string& data) {
  if (data.empty() || data.back() != '\0') return false;
  const std::string_view text(data.data(), data.size() - 1);
  return text.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos &&
         platform::isUtf8(text);
}

class Formatter {
 public:
  std::string format(const RegFile& file) {
    _out = "Windows Registry Editor Version 5.00\r\n\r\n";
    const RegistryKeyNameConverter names(false);
    for (const RegFileKey& key : file.keys) {
      std::string name = names.toString(key.root);
      if (!key.path.empty()) name += "\\" + key.path;
      if (name.find_first_of("\r\n") != std::string::npos) {
        throw RegFileException(
            "The key name cannot be written in a registry file, it holds a "
            "line break: " +
            name);
      }
      checkUtf8(name, name);
      _out += (key.remove ? "[-" : "[") + name + "]\r\n";
      _key = &name;
      for (const RegFileValue& entry : key.values) formatValue(entry);
      _out += "\r\n";
    }
    std::optional<std::string> unicode = utf8ToUtf16le(_out);
    if (!unicode) throw RegFileException("The registry file's text is not UTF-8.");
    return "\xff\xfe" + *unicode;
  }

 private:
  void checkUtf8(const std::string& text, const std::string& where) const {
    if (!platform::isUtf8(text)) {
      throw RegFileException("The registry file cannot hold text that is not UTF-8, as in: " +
                             where);
    }
  }

  void formatValue(const RegFileValue& entry) {
    const RegistryValue& value = entry.value;
    const std::string where = *_key + "\\" + value.name;
    checkUtf8(value.name, where);
    std::string line = value.name.empty() ? "@=" : quoted(value.name) + "=";
    if (entry.remove) {
      _out += line + "-\r\n";
      return;
    }
    if (value.type == REG_SZ && isPlainString(value.data)) {
      _out += line + quoted(value.data.substr(0, value.data.size() - 1)) + "\r\n";
      return;
    }
    if (value.type == REG_DWORD && value.data.size() == 4) {
      DWORD number = 0;
      for (int i = 3; i >= 0; --i)
        number = (number << 8) | static_cast<unsigned char>(value.data[i]);
      char digits[9];
      std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(number));
      _out += line + "dword:" + digits + "\r\n";
      return;
    }
    std::string bytes = value.data;
    if (value.type == REG_SZ || value.type == REG_EXPAND_SZ || value.type == REG_MULTI_SZ) {
      std::optional<std::string> unicode = utf8ToUtf16le(value.data);
      if (!unicode) {
        throw RegFileException(
            "The registry file cannot hold string data that is not UTF-8, as in: " + where);
      }
      bytes = std::move(*unicode);
    }
    if (value.type == REG_BINARY) {
      line += "hex:";
    } else {
      char type[16];
      std::snprintf(type, sizeof type, "hex(%x):", static_cast<unsigned>(value.type));
      line += type;
    }
    appendHex(line, bytes);
  }

  // Bytes as "xx,xx", continued on lines indented by two spaces.
  void appendHex(std::string& line, const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      char digits[3];
      std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(bytes[i]));
      line += digits;
      if (i + 1 == bytes.size()) break;
      line += ',';
      if (line.size() + 3 > lineWidth - 2) {
        _out += line + "\\\r\n";
        line = "  ";
      }
    }
    _out += line + "\r\n";
  }

  std::string _out;
  const std::string* _key = nullptr;
};

}  // namespace

std::string formatRegFile(const RegFile& file) { return Formatter().format(file); }

}  // namespace windows::registry
