// The operations of vestrel-reg over the registry classes and the ".reg" reader and writer.
#include "RegTool.h"

#include <iostream>

#include "RegToolValues.h"
#include "io/file/FileHelper.h"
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

std::string shownName(const std::string& valueName) {
  return valueName.empty() ? "(Default)" : valueName;
}

std::string valueLine(const RegistryValue& value) {
  return "    " + shownName(value.name) + "    " + typeName(value.type) + "    " +
         describeValueData(value.type, value.data) + "\n";
}

// The message without the carriage returns of the system's texts.
std::string plain(const std::string& message) {
  std::string text;
  for (char c : message) {
    if (c != '\r') text += c;
  }
  if (!text.empty() && text.back() != '\n') text += '\n';
  return text;
}

// The value with its stored type and data, read whole however big it is.
std::optional<RegistryValue> readValue(HKEY key, const std::string& name) {
  for (;;) {
    DWORD size = 0;
    DWORD type = 0;
    if (RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    std::string data(size, '\0');
    const LSTATUS result = RegQueryValueExA(key, name.c_str(), nullptr, &type,
                                            reinterpret_cast<LPBYTE>(data.data()), &size);
    if (result == ERROR_MORE_DATA) continue;  // it grew meanwhile
    if (result != ERROR_SUCCESS) return std::nullopt;
    data.resize(size);
    return RegistryValue{name, type, data};
  }
}

}  // namespace

RegTool::RegTool(std::istream& in, std::ostream& out, std::ostream& err)
    : _in(in), _out(out), _err(err) {}

int RegTool::run(const std::vector<std::string>& args) {
  RegToolArguments arguments;
  try {
    arguments = parseArguments(args);
    if (arguments.operation == Operation::HELP) {
      _out << usageText();
      return 0;
    }
    const int status = execute(arguments);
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
  return 1;
}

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
  if (!std::getline(_in, answer)) {
    _out << "\n";
    return false;
  }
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

int RegTool::query(const RegToolArguments& arguments) {
  const KeyName name = keyName(arguments.key);
  RegistryKeyImpl key(name.root, name.path, KEY_READ, RegistryKeyImpl::MODE_OPEN);
  if (arguments.valueName) {
    const std::optional<RegistryValue> value = readValue(key.getKey(), *arguments.valueName);
    if (!value) {
      _err << notFound;
      return 1;
    }
    _out << "\n" << key.getName() << "\n" << valueLine(*value) << "\n";
    return 0;
  }
  if (arguments.recursive) {
    // Each key's path begins with the one asked for; the names shown begin with its name.
    for (const auto& entry : windows::registry::readRegistryTree(name.root, name.path).keys) {
      const std::string below = entry.path.substr(name.path.size());
      _out << "\n"
           << key.getName() << (name.path.empty() && !below.empty() ? "\\" : "") << below << "\n";
      for (const auto& value : entry.values) _out << valueLine(value.value);
    }
    return 0;
  }
  const RegistryReaderImpl reader(key);
  _out << "\n" << key.getName() << "\n";
  for (const RegistryValue& value : reader.enumerateTypedValues()) _out << valueLine(value);
  const std::vector<std::string> subkeys = reader.enumerateSubkeys();
  if (!subkeys.empty()) _out << "\n";
  for (const std::string& subkey : subkeys) _out << key.getName() << "\\" << subkey << "\n";
  return 0;
}

int RegTool::add(const RegToolArguments& arguments) {
  const KeyName name = keyName(arguments.key);
  const bool setsValue = arguments.valueName || arguments.type || arguments.data;
  // The data is checked before anything changes.
  const ValueData data = setsValue
                             ? encodeValueData(arguments.type.value_or("REG_SZ"),
                                               arguments.data.value_or(""), arguments.separator)
                             : ValueData{REG_NONE, ""};
  RegistryKeyImpl key(name.root, name.path, KEY_SET_VALUE | KEY_QUERY_VALUE,
                      RegistryKeyImpl::MODE_CREATE);
  if (!setsValue) return completed();
  const std::string valueName = arguments.valueName.value_or("");
  if (!arguments.force && RegistryReaderImpl(key).valueExists(valueName) &&
      !confirm("Value " + shownName(valueName) + " exists, overwrite(Yes/No)? ")) {
    return 1;
  }
  RegistryWriterImpl(key).writeValue(valueName, data.type, data.bytes.data(),
                                     static_cast<DWORD>(data.bytes.size()));
  return completed();
}

int RegTool::remove(const RegToolArguments& arguments) {
  const KeyName name = keyName(arguments.key);
  if (!arguments.valueName && !arguments.allValues) {
    if (name.path.empty()) throw UsageError("a root key cannot be deleted");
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
    for (const RegistryValue& value : RegistryReaderImpl(key).enumerateTypedValues()) {
      writer.deleteValue(value.name);
    }
    return completed();
  }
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
  const windows::registry::RegFile tree = windows::registry::readRegistryTree(name.root, name.path);
  const std::string text = windows::registry::formatRegFile(tree);
  if (!arguments.overwrite && io::file::FileHelper::fileExists(arguments.file) &&
      !confirm("File " + arguments.file + " already exists. Overwrite (Yes/No)? ")) {
    return 1;
  }
  io::file::FileHelper::saveFile(arguments.file, text, std::ios::binary);
  return completed();
}

int RegTool::importFile(const RegToolArguments& arguments) {
  const std::string bytes = io::file::FileHelper::loadFile(arguments.file);
  windows::registry::RegFile file;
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
