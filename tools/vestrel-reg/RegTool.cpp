// The operations of vestrel-reg over the registry classes and the ".reg" reader and writer.
#include "RegTool.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>

#include "RegToolValues.h"
#include "io/file/FileErrorMessage.h"
#include "io/file/FileExceptions.h"
#include "io/file/FileHelper.h"
#include "platform/NativePath.h"
#include "platform/errorresources/SystemErrors.h"
#include "platform/win32.h"
#include "windows/registry/RegFileFormatter.h"
#include "windows/registry/RegFileParser.h"
#include "windows/registry/RegistryExceptions.h"
#include "windows/registry/RegistryKeyImpl.h"
#include "windows/registry/RegistryReaderImpl.h"
#include "windows/registry/RegistryTree.h"
#include "windows/registry/RegistryWriterImpl.h"

namespace vestrel_reg {
namespace {

using windows::registry::KeyName;
using windows::registry::RegistryKeyImpl;
using windows::registry::RegistryReaderImpl;
using windows::registry::RegistryValue;
using windows::registry::RegistryWriterImpl;

const char* const notFound =
    "ERROR: The system was unable to find the specified registry key or value.\n";

// Turns a command-line key such as "HKCU\Software\App" into a root and a path. Any text that
// parseKeyName rejects becomes a UsageError, which run reports as invalid syntax with exit status
// 1.
KeyName keyName(const std::string& text) {
  const std::optional<KeyName> name = windows::registry::parseKeyName(text);
  if (!name) {
    throw UsageError("'" + text +
                     "' is no key name: it must start with HKEY_CLASSES_ROOT (HKCR), "
                     "HKEY_CURRENT_USER (HKCU), HKEY_LOCAL_MACHINE (HKLM), HKEY_USERS (HKU) or "
                     "HKEY_CURRENT_CONFIG (HKCC)");
  }
  return *name;
}

// The default value of a key has an empty name. Both the listings and the confirmation questions
// show it as "(Default)".
std::string shownName(const std::string& valueName) {
  return valueName.empty() ? "(Default)" : valueName;
}

// One listing line: four spaces, the shown name, the type name and describeValueData's text, with
// four spaces between each part. For a value "Path" of type REG_SZ, the line begins "    Path
// REG_SZ    ".
std::string valueLine(const RegistryValue& value) {
  return "    " + shownName(value.name) + "    " + typeName(value.type) + "    " +
         describeValueData(value.type, value.data) + "\n";
}

// The message without the carriage returns of the system's texts.
std::string plain(const std::string& message) {
  // Builds a copy that drops every '\r' and ends in '\n'. For example, "Access is denied.\r\n"
  // becomes "Access is denied.\n", "x" becomes "x\n", and an empty message stays empty.
  std::string text;
  for (char c : message) {
    if (c != '\r') text += c;
  }
  if (!text.empty() && text.back() != '\n') text += '\n';
  return text;
}

// The value with its stored type and data, read whole however big it is.
std::optional<RegistryValue> readValue(HKEY key, const std::string& name) {
  // The first query asks only for the type and size, and the second fills a buffer of that size.
  // If the value grew between the two calls, the second call reports ERROR_MORE_DATA and the loop
  // starts again with a fresh size.
  for (;;) {
    DWORD size = 0;
    DWORD type = 0;
    // Any failure here, a missing value included, gives nullopt, so the caller reports every
    // failure as not found.
    if (RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    std::string data(size, '\0');
    const LSTATUS result = RegQueryValueExA(key, name.c_str(), nullptr, &type,
                                            reinterpret_cast<LPBYTE>(data.data()), &size);
    if (result == ERROR_MORE_DATA) continue;  // it grew meanwhile
    if (result != ERROR_SUCCESS) return std::nullopt;
    // The second call sets size to the bytes actually stored, which can be fewer than the first
    // call reported.
    data.resize(size);
    return RegistryValue{name, type, data};
  }
}

// query /s: each key's name, beginning with the name asked for, and its value lines.
class QueryPrinter : public windows::registry::RegistryTreeVisitor {
 public:
  // pathLength is the length of the requested path. Every path passed to key() starts with it, and
  // only the rest is appended to the shown name. Asking for HKCU\Software (length 8) and visiting
  // "Software\App" prints the shown name followed by "\App".
  QueryPrinter(std::ostream& out, const std::string& shownName, std::size_t pathLength)
      : _out(out), _shownName(shownName), _pathLength(pathLength) {}
  void key(const std::string& path) override {
    _out << '\n' << _shownName;
    if (path.size() > _pathLength) {
      // When a root itself is queried, the path length is 0 and visited paths have no leading
      // backslash. One is inserted, so "Software" prints as the root's name, then "\Software".
      if (_pathLength == 0) _out << '\\';
      _out.write(path.data() + _pathLength, static_cast<std::streamsize>(path.size() - _pathLength));
    }
    _out << '\n';
  }
  void value(const RegistryValue& value) override { _out << valueLine(value); }

 private:
  std::ostream& _out;
  const std::string& _shownName;
  std::size_t _pathLength;
};

// Forwards each key and value met on the walk to the .reg writer, passing the export's root with
// every key path.
class ExportWriter : public windows::registry::RegistryTreeVisitor {
 public:
  ExportWriter(windows::registry::RegFileWriter& writer, HKEY root) : _writer(writer), _root(root) {}
  void key(const std::string& path) override { _writer.key(_root, path); }
  void value(const RegistryValue& value) override { _writer.value(value); }

 private:
  windows::registry::RegFileWriter& _writer;
  HKEY _root;
};

// A file written whole under a temporary name beside its target and then renamed over it,
// so that a failure on the way leaves the target as it was.
class ReplacingFile {
 public:
  explicit ReplacingFile(const std::string& fileName) : _fileName(fileName) {
    _target = platform::nativePath(fileName);
    std::error_code ec;
    // Replace what a link points at, not the link.
    if (std::filesystem::is_symlink(_target, ec)) {
      // If the link can't be resolved, ec is set and _target stays the link's own path.
      const auto resolved = std::filesystem::canonical(_target, ec);
      if (!ec) _target = resolved.string();
    }
    char suffix[24];
    // The suffix is ".~" plus 16 hex digits built from two 32-bit draws. With its terminator that
    // is 19 characters, which fits the 24-byte buffer. The random part keeps two runs from sharing
    // one temporary name.
    std::snprintf(suffix, sizeof suffix, ".~%016llx",
                  static_cast<unsigned long long>(std::random_device{}()) << 32 |
                      std::random_device{}());
    _temporary = _target + suffix;
    _stream.open(_temporary, std::ios::out | std::ios::binary | std::ios::trunc);
    if (!_stream.is_open()) platform::captureFileOpenError(_temporary.c_str());
    fail(_stream.is_open(), "An error occurred when trying to open the file for writing.");
    // A replaced file keeps its rights.
    const auto existing = std::filesystem::status(_target, ec);
    if (!ec && std::filesystem::exists(existing)) {
      std::filesystem::permissions(_temporary, existing.permissions(), ec);
    }
  }
  // Unless commit finished, the temporary file is removed. An exception thrown anywhere before the
  // rename therefore leaves neither a stray file nor a changed target.
  ~ReplacingFile() {
    if (_temporary.empty()) return;
    std::error_code ignored;
    std::filesystem::remove(_temporary, ignored);
  }
  std::ostream& stream() { return _stream; }
  void commit() {
    // Closing flushes the buffered data. The stream's fail state is checked before the rename, so
    // a short or failed write never replaces the target.
    _stream.close();
    fail(!_stream.fail(), "An error occurred while trying to save the file.");
    std::error_code ec;
    std::filesystem::rename(_temporary, _target, ec);
    fail(!ec, "An error occurred while trying to save the file.");
    // Clearing the name marks the rename as done, so the destructor leaves the file alone.
    _temporary.clear();
  }

 private:
  // The message names the file the user gave, not the resolved target or the temporary name.
  void fail(bool ok, const char* what) const {
    if (!ok) {
      throw io::file::CouldNotSaveFileException(io::file::fileErrorMessage(what, _fileName));
    }
  }

  std::string _fileName;
  std::string _target;
  std::string _temporary;
  std::ofstream _stream;
};

}  // namespace

RegTool::RegTool(std::istream& in, std::ostream& out, std::ostream& err)
    : _in(in), _out(out), _err(err) {}

// Parses, handles help, executes, then flushes the store. Usage errors, missing keys or values and
// other library exceptions each get their own message, and all of them give exit status 1.
int RegTool::run(const std::vector<std::string>& args) {
  RegToolArguments arguments;
  try {
    arguments = parseArguments(args);
    if (arguments.operation == Operation::HELP) {
      _out << usageText();
      return 0;
    }
    const int status = execute(arguments);
    // The flush runs after every executed operation, including queries and declined confirmations.
    // A failed flush turns any status into 1.
    const LSTATUS flushed = platform::registry::flush();
    if (flushed != ERROR_SUCCESS) {
      _err << "ERROR: The changes could not be saved in the registry store.\n"
           << plain(platform::errorresources::SystemErrors::map(flushed));
      return 1;
    }
    return status;
  } catch (const UsageError& error) {
    _err << "ERROR: Invalid syntax: " << error.what()
         << ".\nType \"vestrel-reg --help\" for usage.\n";
  } catch (const windows::registry::RegistryKeyNotFoundException&) {
    _err << notFound;
  } catch (const windows::registry::RegistryValueNotFoundException&) {
    _err << notFound;
  } catch (const exceptions::Exception& error) {
    _err << "ERROR: " << plain(error.getMessage());
  }
  // Reached only from the catch clauses above.
  return 1;
}

// HELP never arrives here because run returns before calling execute. It only falls through to 0.
int RegTool::execute(const RegToolArguments& arguments) {
  switch (arguments.operation) {
    case Operation::QUERY:
      return query(arguments);
    case Operation::ADD:
      return add(arguments);
    case Operation::DELETE:
      return remove(arguments);
    case Operation::EXPORT:
      return exportKey(arguments);
    case Operation::IMPORT:
      return importFile(arguments);
    case Operation::HELP:
      break;
  }
  return 0;
}

bool RegTool::confirm(const std::string& question) {
  _out << question << std::flush;
  std::string answer;
  // At end of input, a newline finishes the question's line and the answer counts as no.
  if (!std::getline(_in, answer)) {
    _out << "\n";
    return false;
  }
  // Only the first character counts: "yes" and "Y" accept, while "", "no" and " y" refuse.
  if (answer.empty() || (answer[0] != 'y' && answer[0] != 'Y')) {
    _out << "The operation was cancelled by the user.\n";
    return false;
  }
  return true;
}

int RegTool::completed() {
  _out << "The operation completed successfully.\n";
  return 0;
}

// Three forms: one value (/v or /ve), the whole subtree (/s), or the key's own values followed by
// the full names of its direct subkeys.
int RegTool::query(const RegToolArguments& arguments) {
  const KeyName name = keyName(arguments.key);
  RegistryKeyImpl key(name.root, name.path, KEY_READ, RegistryKeyImpl::MODE_OPEN);
  if (arguments.valueName) {
    const std::optional<RegistryValue> value = readValue(key.getKey(), *arguments.valueName);
    // A missing value prints the shared not-found text and gives status 1 without throwing.
    if (!value) {
      _err << notFound;
      return 1;
    }
    _out << "\n" << key.getName() << "\n" << valueLine(*value) << "\n";
    return 0;
  }
  if (arguments.recursive) {
    // Each key's path begins with the one asked for; the names shown begin with its name.
    QueryPrinter printer(_out, key.getName(), name.path.size());
    windows::registry::walkRegistryTree(name.root, name.path, printer);
    return 0;
  }
  const RegistryReaderImpl reader(key);
  _out << "\n" << key.getName() << "\n";
  for (const RegistryValue& value : reader.enumerateTypedValues()) _out << valueLine(value);
  const std::vector<std::string> subkeys = reader.enumerateSubkeys();
  // The blank line before the subkey names is written only when there are subkeys.
  if (!subkeys.empty()) _out << "\n";
  for (const std::string& subkey : subkeys) _out << key.getName() << "\\" << subkey << "\n";
  return 0;
}

// Any of /v, /ve, /t or /d means a value is set. With only /d given, the value is the default one
// and its type is REG_SZ.
int RegTool::add(const RegToolArguments& arguments) {
  const KeyName name = keyName(arguments.key);
  const bool setsValue = arguments.valueName || arguments.type || arguments.data;
  // The data is checked before anything changes.
  const ValueData data = setsValue
                             ? encodeValueData(arguments.type.value_or("REG_SZ"),
                                               arguments.data.value_or(""), arguments.separator)
                             : ValueData{REG_NONE, ""};
  // The key and any missing parents are created first. With no value to set, creating them is the
  // whole command.
  RegistryKeyImpl key(name.root, name.path, KEY_SET_VALUE | KEY_QUERY_VALUE,
                      RegistryKeyImpl::MODE_CREATE);
  if (!setsValue) return completed();
  const std::string valueName = arguments.valueName.value_or("");
  // An existing value needs a yes unless /f is given. Declining gives status 1, but the key
  // created above stays.
  if (!arguments.force && RegistryReaderImpl(key).valueExists(valueName) &&
      !confirm("Value " + shownName(valueName) + " exists, overwrite(Yes/No)? ")) {
    return 1;
  }
  RegistryWriterImpl(key).writeValue(valueName, data.type, data.bytes.data(),
                                     static_cast<DWORD>(data.bytes.size()));
  return completed();
}

// Deletes a whole key tree, all values of a key (/va), or one value (/v or /ve). Each needs
// confirmation unless /f is given.
int RegTool::remove(const RegToolArguments& arguments) {
  const KeyName name = keyName(arguments.key);
  if (!arguments.valueName && !arguments.allValues) {
    if (name.path.empty()) throw UsageError("a root key cannot be deleted");
    // Opening the key gives its full name for the question, and a missing key fails here before
    // anything is asked.
    const std::string fullName =
        RegistryKeyImpl(name.root, name.path, KEY_READ, RegistryKeyImpl::MODE_OPEN).getName();
    if (!arguments.force &&
        !confirm("Permanently delete the registry key " + fullName + " (Yes/No)? ")) {
      return 1;
    }
    windows::registry::deleteRegistryTree(name.root, name.path);
    return completed();
  }
  RegistryKeyImpl key(name.root, name.path, KEY_SET_VALUE | KEY_QUERY_VALUE,
                      RegistryKeyImpl::MODE_OPEN);
  RegistryWriterImpl writer(key);
  if (arguments.allValues) {
    if (!arguments.force &&
        !confirm("Delete all values under the registry key " + key.getName() + " (Yes/No)? ")) {
      return 1;
    }
    // The values are listed first and then deleted one at a time. Subkeys and their values are
    // left untouched.
    for (const RegistryValue& value : RegistryReaderImpl(key).enumerateTypedValues()) {
      writer.deleteValue(value.name);
    }
    return completed();
  }
  // A missing value is reported directly, with status 1, before any question is asked.
  if (!RegistryReaderImpl(key).valueExists(*arguments.valueName)) {
    _err << notFound;
    return 1;
  }
  if (!arguments.force &&
      !confirm("Delete the registry value " + shownName(*arguments.valueName) + " (Yes/No)? ")) {
    return 1;
  }
  writer.deleteValue(*arguments.valueName);
  return completed();
}

int RegTool::exportKey(const RegToolArguments& arguments) {
  const KeyName name = keyName(arguments.key);
  // Missing keys are reported before the question.
  RegistryKeyImpl(name.root, name.path, KEY_READ, RegistryKeyImpl::MODE_OPEN);
  // Asks only when FILE already exists and /y is absent. Declining leaves the file untouched.
  if (!arguments.overwrite && io::file::FileHelper::fileExists(arguments.file) &&
      !confirm("File " + arguments.file + " already exists. Overwrite (Yes/No)? ")) {
    return 1;
  }
  // Written as the tree is walked; the file is replaced only once all is written.
  ReplacingFile file(arguments.file);
  windows::registry::RegFileWriter writer(file.stream());
  ExportWriter visitor(writer, name.root);
  windows::registry::walkRegistryTree(name.root, name.path, visitor);
  // The writer finishes before commit so that the closed stream holds all of its output. If the
  // walk throws, the temporary file is removed and FILE keeps its old contents.
  writer.finish();
  file.commit();
  return completed();
}

int RegTool::importFile(const RegToolArguments& arguments) {
  // A file that can't be read throws here, and run prints that error.
  const std::string bytes = io::file::FileHelper::loadFile(arguments.file);
  windows::registry::RegFile file;
  // The whole file is parsed before anything is applied, so a malformed file changes nothing in
  // the store. It is reported with the file's name and status 1.
  try {
    file = windows::registry::parseRegFile(bytes);
  } catch (const windows::registry::RegistryException& error) {
    _err << "ERROR: " << arguments.file << ": " << plain(error.getMessage());
    return 1;
  }
  windows::registry::applyRegFile(file);
  return completed();
}

}  // namespace vestrel_reg
