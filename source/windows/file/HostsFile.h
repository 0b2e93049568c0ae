// The system's HOSTS file: where it is, its lines parsed, and writing lines back.
#pragma once

#include <ios>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "io/file/FileOperations.h"
#include "windows/file/HostsEntry.h"

namespace windows::registry {
class RegistryFactory;
}

namespace windows::file {

// One thread at a time: the engine's worker loads during a scan and saves during a fix.
// Not copyable: the host map points into the object's own content and entries.
class HostsFile {
 public:
  // Host name to the first HOST_LINE entry carrying it (an entry of getEntries). Names
  // compare byte-wise; the order of iteration is unspecified.
  using HostMap = std::unordered_map<std::string_view, const HostsEntry*>;

  HostsFile() = default;
  virtual ~HostsFile() = default;
  HostsFile(const HostsFile&) = delete;
  HostsFile& operator=(const HostsFile&) = delete;

  // Empties the object, then reads and parses the HOSTS file at getHostsFilePath. A
  // missing file leaves everything empty. Throws what getHostsFilePath throws and
  // CouldNotLoadFileException; the object may then be partly filled.
  virtual void load(const io::file::FileLoader& fileLoader,
                    const io::file::FileExistsChecker& fileExistsChecker,
                    const windows::registry::RegistryFactory& registryFactory);
  // The whole text as last loaded, every line break made "\n".
  virtual const std::string& getContent() const;
  // Every line in file order.
  virtual const std::vector<HostsEntry>& getEntries() const;
  // In file order, every HOST_LINE whose host an earlier HOST_LINE of the same address
  // family (IPv6 when the address holds ':', IPv4 otherwise) already maps.
  virtual const std::vector<HostsEntry>& getDuplicates() const;
  virtual const HostMap& getHostMap() const;
  // Replaces the HOSTS file at getHostsFilePath with each entry's text followed by
  // "\r\n", in order, through the file saver. The object itself does not change. Throws
  // what getHostsFilePath throws and CouldNotSaveFileException.
  virtual void save(const std::vector<HostsEntry>& entries, const io::file::FileSaver& fileSaver,
                    const windows::registry::RegistryFactory& registryFactory) const;

  // The directory named by "DataBasePath" of the Tcpip parameters (expanded), or
  // getDefaultHostsDirectory when the key or the value is missing, followed by "\HOSTS".
  // Other registry failures pass on as RegistryException.
  static std::string getHostsFilePath(const windows::registry::RegistryFactory& registryFactory);
  // The Windows directory followed by "\" on Windows 95, 98 and ME; the system directory
  // followed by "\DRIVERS\ETC" on every other system. Throws
  // CouldNotGetWindowsDirectoryException or CouldNotGetSystemDirectoryException.
  static std::string getDefaultHostsDirectory();

  // The text of content with every "\r\n", then every remaining "\r", made "\n".
  static void normaliseLineBreaks(std::string& content);
  // One line's entry, the line's text kept exactly; a UTF-8 byte-order mark at the start
  // of the first line (atFileStart) is passed over when the line is classified.
  static HostsEntry parseLine(std::string_view line, bool atFileStart);

 private:
  void parse();

  std::string _content;
  std::vector<HostsEntry> _entries;
  std::vector<HostsEntry> _duplicates;
  HostMap _hostMap;
};

}  // namespace windows::file
