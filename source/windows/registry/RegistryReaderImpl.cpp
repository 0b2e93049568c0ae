// Reading values and subkeys, with the messages of the failure table.
#include "windows/registry/RegistryReaderImpl.h"

#include <cstring>

#include "windows/registry/ExpandEnvironmentStrings.h"
#include "windows/registry/RegistryCallFailure.h"
#include "windows/registry/RegistryExceptions.h"

namespace windows::registry {
namespace {

// Values are read into a buffer of this size.
constexpr DWORD valueBufferSize = 2048;
// Subkey names: a zeroed buffer of 262 bytes, of which 261 are offered.
constexpr DWORD nameBufferSize = 262;

// Messages for access denied, a missing value and any other failure, in that order.
const detail::CallFailure queryFailure = {
    "Error when reading a registry key, access is denied. Entry: ",
    "Error when reading a registry key, the value doesn't exist. Entry: ",
    "Error when reading a registry key. Entry: "};

const detail::CallFailure enumerateKeyFailure = {
    "Error when enumerating a registry key using 'RegEnumKey', access is denied. Entry: ",
    "Error when enumerating a registry key using 'RegEnumKey', the value doesn't exist. Entry: ",
    "Error when enumerating a registry key using 'RegEnumKey'. Entry: "};

const detail::CallFailure enumerateValueFailure = {
    "Error when reading a registry key while enumerating a value, access is denied. Using "
    "'RegEnumValue'. Entry: ",
    "Error when reading a registry key, the value doesn't exist. Using 'RegEnumValue'. Entry: ",
    "Error when reading a registry key while enumerating a value. Using 'RegEnumValue'. "
    "Entry: "};

const detail::CallFailure keyInfoFailure = {
    nullptr, nullptr, "Error when getting the max data length. Using 'RegQueryInfoKey'. Entry: "};

bool isStringType(DWORD type) {
  return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}
// REG_BINARY counts too, so short binary data can be read as a number.
bool isDwordType(DWORD type) { return type == REG_DWORD || type == REG_BINARY; }

// The text of string data: up to the first zero, never beyond the reported size.
std::string textOf(const char* data, DWORD size) {
  // strnlen stops at size, so data without a terminating zero ends at its reported length; ab\0cd
  // with size 5 gives ab.
  return std::string(data, ::strnlen(data, size));
}

}  // namespace

RegistryReaderImpl::RegistryReaderImpl(RegistryKey& key) : _key(&key) {}

std::string RegistryReaderImpl::subject(const std::string& valueName) const {
  return _key->getName() + "\\" + valueName;
}

LONG RegistryReaderImpl::query(const std::string& valueName, void* buffer, DWORD& size,
                               DWORD& type) const {
  return RegQueryValueExA(_key->getKey(), valueName.c_str(), nullptr, &type,
                          static_cast<LPBYTE>(buffer), &size);
}

void RegistryReaderImpl::throwQueryFailure(const std::string& valueName, LONG result) const {
  detail::throwCallFailure(queryFailure, detail::Missing::VALUE, subject(valueName), result);
}

// A value of the wrong type is reported as such even when it is too big for the buffer:
// the system names the type along with ERROR_MORE_DATA.
std::string RegistryReaderImpl::readString(const std::string& valueName) const {
  // A string over 2048 bytes passes the type check with ERROR_MORE_DATA and is then thrown as a
  // query failure; REG_MULTI_SZ yields only its first string, since textOf stops at the first
  // zero.
  char buffer[valueBufferSize] = {};
  DWORD size = sizeof buffer;
  DWORD type = REG_NONE;
  const LONG result = query(valueName, buffer, size, type);
  if ((result == ERROR_SUCCESS || result == ERROR_MORE_DATA) && !isStringType(type)) {
    throw RegistryUnexpectedTypeException(
        "Unexpected registry type, where REG_SZ, REG_EXPAND_SZ or REG_MULTI_SZ was expected.\n"
        "The actual type was " +
        std::to_string(type) + ".\nProblem occurred with key:" + subject(valueName) + "\n");
  }
  if (result != ERROR_SUCCESS) throwQueryFailure(valueName, result);
  const std::string text = textOf(buffer, size);
  return type == REG_EXPAND_SZ ? expandEnvironmentStrings(text) : text;
}

DWORD RegistryReaderImpl::readDword(const std::string& valueName) const {
  // number starts at zero, so a REG_BINARY shorter than four bytes fills only its first bytes: 01
  // 02 gives 0x0201 on a little-endian machine. Longer binary data fails with ERROR_MORE_DATA, and
  // REG_DWORD_BIG_ENDIAN is refused as the wrong type.
  DWORD number = 0;
  DWORD size = sizeof number;
  DWORD type = REG_NONE;
  const LONG result = query(valueName, &number, size, type);
  if ((result == ERROR_SUCCESS || result == ERROR_MORE_DATA) && !isDwordType(type)) {
    throw RegistryUnexpectedTypeException(
        "Unexpected registry type, where REG_DWORD, REG_BINARY or REG_DWORD_LITTLE_ENDIAN  was "
        "expected.\nThe actual type was " +
        std::to_string(type) + ".\nProblem occured with key:" + subject(valueName) + "\n");
  }
  if (result != ERROR_SUCCESS) throwQueryFailure(valueName, result);
  return number;
}

bool RegistryReaderImpl::valueExists(const std::string& valueName) const {
  char buffer[valueBufferSize];
  DWORD size = sizeof buffer;
  DWORD type = REG_NONE;
  const LONG result = query(valueName, buffer, size, type);
  // A value too big for the buffer exists all the same.
  if (result == ERROR_SUCCESS || result == ERROR_MORE_DATA) return true;
  // Any other failure, such as access denied, throws rather than answering false.
  if (result == ERROR_FILE_NOT_FOUND) return false;
  throwQueryFailure(valueName, result);
}

std::vector<std::string> RegistryReaderImpl::enumerateSubkeys() const {
  std::vector<std::string> names;
  // The index rises until the system reports no more items; any other result throws, naming the
  // key.
  for (DWORD index = 0;; ++index) {
    char name[nameBufferSize] = {};
    // One byte fewer than the buffer is offered, so its zeroed last byte always ends the name.
    const LONG result = RegEnumKeyA(_key->getKey(), index, name, nameBufferSize - 1);
    if (result == ERROR_NO_MORE_ITEMS) return names;
    if (result != ERROR_SUCCESS) {
      detail::throwCallFailure(enumerateKeyFailure, detail::Missing::VALUE, _key->getName(),
                               result);
    }
    names.emplace_back(name);
  }
}

std::vector<std::string> RegistryReaderImpl::enumerateValueNames() const {
  std::vector<std::string> names;
  // The names come from the map, so they are sorted and each appears once; the data of every value
  // is read along the way.
  for (const auto& entry : enumerateValues()) names.push_back(entry.first);
  return names;
}

std::map<std::string, std::string> RegistryReaderImpl::enumerateValues() const {
  std::map<std::string, std::string> values;
  // Moving data out is allowed because the vector is a temporary that this loop owns.
  for (RegistryValue& value : enumerateTypedValues()) {
    std::string text;
    if (value.type == REG_SZ) {
      text = textOf(value.data.data(), static_cast<DWORD>(value.data.size()));
    } else if (value.type == REG_EXPAND_SZ) {
      text = expandEnvironmentStrings(
          textOf(value.data.data(), static_cast<DWORD>(value.data.size())));
    } else {
      // REG_MULTI_SZ and every other type keep all their bytes, zeros included.
      text = std::move(value.data);
    }
    // emplace keeps the first value of a name that is already in the map.
    values.emplace(std::move(value.name), std::move(text));
  }
  return values;
}

std::vector<RegistryValue> RegistryReaderImpl::enumerateTypedValues() const {
  DWORD count = 0;
  DWORD longestName = 0;
  DWORD longestData = 0;
  // Gets the value count, the longest value name in characters and the longest data in bytes, as
  // the key holds them now.
  const LONG info = RegQueryInfoKeyA(_key->getKey(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, &count, &longestName, &longestData, nullptr, nullptr);
  if (info != ERROR_SUCCESS) {
    detail::throwCallFailure(keyInfoFailure, detail::Missing::VALUE, _key->getName(), info);
  }
  std::vector<RegistryValue> values;
  if (count == 0) return values;

  // Twice the longest, against values that grow meanwhile.
  const DWORD nameSize = (longestName == 0 ? 260 : longestName) * 2;
  const DWORD dataSize = (longestData == 0 ? 1024 : longestData) * 2;
  // Example: a longest name of 10 gives a 20-character buffer; zero sizes fall back to 520
  // characters and 2048 bytes.
  std::vector<char> name(nameSize);
  std::vector<char> data(dataSize);
  // The loop ends on ERROR_NO_MORE_ITEMS rather than on count, so a value added meanwhile is still
  // read; one larger than its buffer fails with ERROR_MORE_DATA and throws.
  for (DWORD index = 0;; ++index) {
    std::fill(name.begin(), name.end(), '\0');
    std::fill(data.begin(), data.end(), '\0');
    // Both lengths are reset each round because the call overwrites them with the sizes it
    // returned.
    DWORD nameLength = nameSize;
    DWORD dataLength = dataSize;
    DWORD type = REG_NONE;
    const LONG result = RegEnumValueA(_key->getKey(), index, name.data(), &nameLength, nullptr,
                                      &type, reinterpret_cast<LPBYTE>(data.data()), &dataLength);
    if (result == ERROR_NO_MORE_ITEMS) return values;
    if (result != ERROR_SUCCESS) {
      detail::throwCallFailure(enumerateValueFailure, detail::Missing::VALUE, _key->getName(),
                               result);
    }
    // nameLength comes back without the terminating zero, while dataLength covers the stored
    // bytes.
    values.push_back(RegistryValue{std::string(name.data(), nameLength), type,
                                   std::string(data.data(), dataLength)});
  }
}

}  // namespace windows::registry
