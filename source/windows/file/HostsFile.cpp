// Locating, parsing and writing the HOSTS file.
#include "windows/file/HostsFile.h"

#include <algorithm>
#include <boost/regex.hpp>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <unordered_set>
#include <utility>

#include "platform/errorresources/SystemErrors.h"
#include "platform/win32.h"
#include "windows/file/WindowsFileExceptions.h"
#include "windows/registry/RegistryExceptions.h"
#include "windows/registry/RegistryFactory.h"

namespace windows::file {
namespace {

constexpr char parametersKey[] = "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters";
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// The first field, white space, then a name that ends at a space, tab or '#'; searched
// anywhere in the line.
const boost::regex& hostLinePattern() {
  static const boost::regex pattern(R"(\s*([^ \t]+?)\s+([^ \t#]+)\s*)");
  return pattern;
}

// Where the search for a line's first match may begin, or npos when nothing can match.
// The expression fails at every start before the first field that is followed, after
// white space, by a field not starting with '#', and each failing start inside a field of
// n characters costs n steps: a long field would take seconds, or make the library give
// up. Starting there finds the same match in one pass. A line with white space other than
// spaces and tabs (vertical tab, form feed: field and white space at once for the
// expression) among the fields passed over is searched whole.
std::size_t searchStart(std::string_view line) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  const auto otherSpace = [](char c) { return c == '\v' || c == '\f' || c == '\r' || c == '\n'; };
  std::size_t start = 0;
  std::size_t at = 0;
  while (at < line.size() && blank(line[at])) ++at;
  while (at < line.size()) {
    for (; at < line.size() && !blank(line[at]); ++at) {
      if (otherSpace(line[at])) return 0;
    }
    const std::size_t fieldEnd = at;
    while (at < line.size() && blank(line[at])) ++at;
    if (at == line.size()) break;
    if (line[at] != '#') return start;
    start = fieldEnd;
  }
  return std::string_view::npos;
}

// Searches line from searchStart; a line the library gives up on counts as no match.
bool searchHostLine(std::string_view line, boost::cmatch& match) {
  const std::size_t start = searchStart(line);
  if (start == std::string_view::npos) return false;
  try {
    return boost::regex_search(line.data() + start, line.data() + line.size(), match, hostLinePattern());
  } catch (const std::runtime_error&) {
    return false;
  }
}

// A line's kind with its fields as offsets into content; line lies in content.
HostsLine classify(std::string_view content, std::string_view line, bool atFileStart,
                   boost::cmatch& match) {
  const auto offset = [&](const char* at) { return static_cast<std::uint32_t>(at - content.data()); };
  HostsLine parsed;
  parsed.start = offset(line.data());
  parsed.length = static_cast<std::uint32_t>(line.size());
  // Editors on Windows often start the file with a byte-order mark; it belongs to no field.
  if (atFileStart && line.substr(0, byteOrderMark.size()) == byteOrderMark) {
    line.remove_prefix(byteOrderMark.size());
  }
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    parsed.kind = HostsEntry::EMPTY_LINE;
  } else if (line[first] == '#') {
    parsed.kind = HostsEntry::COMMENT_LINE;
  } else if (searchHostLine(line, match)) {
    parsed.kind = HostsEntry::HOST_LINE;
    parsed.addressStart = offset(match[1].first);
    parsed.addressLength = static_cast<std::uint32_t>(match[1].length());
    parsed.hostStart = offset(match[2].first);
    parsed.hostLength = static_cast<std::uint32_t>(match[2].length());
  } else {
    parsed.kind = HostsEntry::UNPARSED_LINE;
  }
  return parsed;
}

bool isIpv6(std::string_view address) { return address.find(':') != std::string_view::npos; }

// A directory from GetWindowsDirectoryA or GetSystemDirectoryA.
template <typename Exception>
std::string systemDirectory(UINT (*get)(LPSTR, UINT), const char* failure) {
  char buffer[MAX_PATH + 1] = {};
  const UINT length = get(buffer, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) {
    throw Exception(failure + platform::errorresources::SystemErrors::map(static_cast<int>(GetLastError())));
  }
  return std::string(buffer, length);
}

}  // namespace

void HostsFile::load(const io::file::FileLoader& fileLoader,
                     const io::file::FileExistsChecker& fileExistsChecker,
                     const windows::registry::RegistryFactory& registryFactory) {
  parseContent(std::string());
  const std::string path = getHostsFilePath(registryFactory);
  if (fileExistsChecker.fileExists(path)) parseContent(fileLoader.loadFile(path));
}

const std::string& HostsFile::getContent() const { return _content; }

const std::vector<HostsEntry>& HostsFile::getEntries() const {
  if (!_entriesMade) {
    _entries.reserve(_lines.size());
    for (const HostsLine& line : _lines) _entries.push_back(line.toEntry(_content));
    _entriesMade = true;
  }
  return _entries;
}

const std::vector<HostsEntry>& HostsFile::getDuplicates() const { return _duplicates; }

const HostMap& HostsFile::getHostMap() const { return _hostMap; }

void HostsFile::save(const std::vector<HostsEntry>& entries, const io::file::FileSaver& fileSaver,
                     const windows::registry::RegistryFactory& registryFactory) const {
  const std::string path = getHostsFilePath(registryFactory);
  std::size_t size = 0;
  for (const HostsEntry& entry : entries) size += entry.text.size() + 2;
  std::string text;
  text.reserve(size);
  for (const HostsEntry& entry : entries) {
    text += entry.text;
    text += "\r\n";
  }
  fileSaver.saveFile(path, text, std::ios_base::openmode());
}

std::string HostsFile::getHostsFilePath(const windows::registry::RegistryFactory& registryFactory) {
  std::string directory;
  try {
    const auto key = registryFactory.openKey(HKEY_LOCAL_MACHINE, parametersKey, KEY_QUERY_VALUE);
    directory = registryFactory.createReader(*key)->readString("DataBasePath");
  } catch (const windows::registry::RegistryKeyNotFoundException&) {
    directory = getDefaultHostsDirectory();
  } catch (const windows::registry::RegistryValueNotFoundException&) {
    directory = getDefaultHostsDirectory();
  }
  return directory + "\\HOSTS";
}

std::string HostsFile::getDefaultHostsDirectory() {
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof version;
  const bool windows9x = GetVersionExA(&version) &&
                         version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS &&
                         version.dwMajorVersion == 4 &&
                         (version.dwMinorVersion == 0 || version.dwMinorVersion == 10 ||
                          version.dwMinorVersion == 90);
  if (windows9x) {
    return systemDirectory<CouldNotGetWindowsDirectoryException>(
               &GetWindowsDirectoryA, "Couldn't get the windows directory. ") +
           "\\";
  }
  return systemDirectory<CouldNotGetSystemDirectoryException>(
             &GetSystemDirectoryA, "Couldn't get the windows system directory. ") +
         "\\DRIVERS\\ETC";
}

void HostsFile::normaliseLineBreaks(std::string& content) {
  // Moves the text between carriage returns in blocks; most files have none, or one a line.
  char* const begin = content.data();
  const char* const end = begin + content.size();
  const char* in = static_cast<const char*>(std::memchr(begin, '\r', content.size()));
  if (in == nullptr) return;
  char* out = begin + (in - begin);
  while (in != nullptr) {
    *out++ = '\n';
    ++in;
    if (in != end && *in == '\n') ++in;
    const char* next = static_cast<const char*>(std::memchr(in, '\r', static_cast<std::size_t>(end - in)));
    const char* blockEnd = next != nullptr ? next : end;
    std::memmove(out, in, static_cast<std::size_t>(blockEnd - in));
    out += blockEnd - in;
    in = next;
  }
  content.resize(static_cast<std::size_t>(out - begin));
}

HostsEntry HostsFile::parseLine(std::string_view line, bool atFileStart) {
  boost::cmatch match;
  return classify(line, line, atFileStart, match).toEntry(line);
}

void HostsFile::parseContent(std::string text) {
  _hostMap.clear();
  _duplicates.clear();
  _entries.clear();
  _entriesMade = false;
  _lines.clear();
  _content = std::move(text);
  normaliseLineBreaks(_content);
  const std::string_view content(_content);
  if (content.size() >= std::numeric_limits<std::uint32_t>::max()) {
    throw WindowsFileException("The HOSTS file is too big to be read: " + std::to_string(content.size()) +
                               " bytes.");
  }
  _lines.reserve(static_cast<std::size_t>(std::count(content.begin(), content.end(), '\n')) + 1);
  boost::cmatch match;
  for (std::size_t start = 0; start < content.size();) {
    const char* lineEnd = static_cast<const char*>(
        std::memchr(content.data() + start, '\n', content.size() - start));
    const std::size_t end = lineEnd ? static_cast<std::size_t>(lineEnd - content.data()) : content.size();
    _lines.push_back(classify(content, content.substr(start, end - start), start == 0, match));
    start = end + 1;
  }

  // Hosts already mapped in the address family other than their first line's.
  std::unordered_set<std::string_view> inOtherFamily;
  for (const HostMap::Repeat& repeat : _hostMap.build(content, _lines)) {
    const HostsLine& line = _lines[repeat.line];
    // "::1 localhost" after "127.0.0.1 localhost" is no repetition: it serves IPv6.
    const bool sameFamily =
        isIpv6(_lines[repeat.first].address(content)) == isIpv6(line.address(content));
    if (sameFamily || !inOtherFamily.insert(line.host(content)).second) {
      _duplicates.push_back(line.toEntry(content));
    }
  }
}

}  // namespace windows::file
