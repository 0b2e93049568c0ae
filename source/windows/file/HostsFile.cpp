// Locating, parsing and writing the HOSTS file.
#include "windows/file/HostsFile.h"

#include <algorithm>
#include <boost/regex.hpp>
#include <cstring>
#include <unordered_set>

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

// A line's kind with its address and host as views into the line.
struct Classified {
  HostsEntry::Kind kind;
  std::string_view address;
  std::string_view host;
};

Classified classify(std::string_view line, bool atFileStart, boost::cmatch& match) {
  // Editors on Windows often start the file with a byte-order mark; it belongs to no field.
  if (atFileStart && line.substr(0, byteOrderMark.size()) == byteOrderMark) {
    line.remove_prefix(byteOrderMark.size());
  }
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {HostsEntry::EMPTY_LINE, {}, {}};
  if (line[first] == '#') return {HostsEntry::COMMENT_LINE, {}, {}};
  if (!boost::regex_search(line.data(), line.data() + line.size(), match, hostLinePattern())) {
    return {HostsEntry::UNPARSED_LINE, {}, {}};
  }
  const auto view = [](const boost::csub_match& group) {
    return std::string_view(group.first, static_cast<std::size_t>(group.length()));
  };
  return {HostsEntry::HOST_LINE, view(match[1]), view(match[2])};
}

HostsEntry toEntry(const Classified& classified, std::string_view line) {
  return HostsEntry{classified.kind, std::string(classified.host), std::string(classified.address),
                    std::string(line)};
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
  _hostMap.clear();
  _duplicates.clear();
  _entries.clear();
  _content.clear();
  const std::string path = getHostsFilePath(registryFactory);
  if (fileExistsChecker.fileExists(path)) _content = fileLoader.loadFile(path);
  parse();
}

const std::string& HostsFile::getContent() const { return _content; }

const std::vector<HostsEntry>& HostsFile::getEntries() const { return _entries; }

const std::vector<HostsEntry>& HostsFile::getDuplicates() const { return _duplicates; }

const HostsFile::HostMap& HostsFile::getHostMap() const { return _hostMap; }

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
  auto out = std::find(content.begin(), content.end(), '\r');
  for (auto in = out; in != content.end(); ++in) {
    if (*in != '\r') {
      *out++ = *in;
    } else {
      *out++ = '\n';
      if (in + 1 != content.end() && in[1] == '\n') ++in;
    }
  }
  content.erase(out, content.end());
}

HostsEntry HostsFile::parseLine(std::string_view line, bool atFileStart) {
  boost::cmatch match;
  return toEntry(classify(line, atFileStart, match), line);
}

void HostsFile::parse() {
  normaliseLineBreaks(_content);
  const std::string_view content(_content);
  // Entries never move once placed, so the host map may point at them.
  _entries.reserve(static_cast<std::size_t>(std::count(content.begin(), content.end(), '\n')) + 1);
  // Hosts already mapped in the address family other than their first line's.
  std::unordered_set<std::string_view> inOtherFamily;
  boost::cmatch match;
  for (std::size_t start = 0; start < content.size();) {
    const char* lineEnd = static_cast<const char*>(
        std::memchr(content.data() + start, '\n', content.size() - start));
    const std::size_t end = lineEnd ? static_cast<std::size_t>(lineEnd - content.data()) : content.size();
    const std::string_view line = content.substr(start, end - start);
    const Classified classified = classify(line, start == 0, match);
    _entries.push_back(toEntry(classified, line));
    start = end + 1;
    if (classified.kind != HostsEntry::HOST_LINE) continue;

    const auto [mapped, isFirst] = _hostMap.try_emplace(classified.host, &_entries.back());
    if (isFirst) continue;
    // "::1 localhost" after "127.0.0.1 localhost" is no repetition: it serves IPv6.
    const bool sameFamily = isIpv6(mapped->second->address) == isIpv6(classified.address);
    if (sameFamily || !inOtherFamily.insert(classified.host).second) {
      _duplicates.push_back(_entries.back());
    }
  }
}

}  // namespace windows::file
