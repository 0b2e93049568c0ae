// The system's HOSTS file: where it is, its lines parsed, and writing lines back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "io/file/FileOperations.h"
#include "windows/file/HostMap.h"
#include "windows/file/HostsEntry.h"
#include "windows/file/HostsLine.h"

namespace windows::registry {
class RegistryFactory;
}

namespace windows::file {

// One thread at a time: the engine's worker loads during a scan and saves during a fix.
// Not copyable: the host map reads the object's own content and lines.
//
// A load keeps each line as offsets into the content; the entries are made from them at
// the first getEntries after the load, which the scan does not need and the fix does.
class HostsFile {
 public:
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
  // Every line in file order; valid until the next load.
  virtual const std::vector<HostsEntry>& getEntries() const;
  // In file order, every HOST_LINE whose host an earlier HOST_LINE of the same address
  // family (IPv6 when the address holds ':', IPv4 otherwise) already maps.
  virtual const std::vector<HostsEntry>& getDuplicates() const;
  // Host name to the first HOST_LINE carrying it.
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

  // Empties the object and parses content as the HOSTS file's text (load does this with
  // the file's bytes). Throws WindowsFileException for content of 4 GB or more.
  void parseContent(std::string content);

  // The text of content with every "\r\n", then every remaining "\r", made "\n".
  static void normaliseLineBreaks(std::string& content);
  // One line's entry, the line's text kept exactly; a UTF-8 byte-order mark at the start
  // of the first line (atFileStart) is passed over when the line is classified.
  static HostsEntry parseLine(std::string_view line, bool atFileStart);

 private:
  std::string _content;
  std::vector<HostsLine> _lines;
  std::vector<HostsEntry> _duplicates;
  HostMap _hostMap;
  // Made from _lines when first asked for.
  mutable std::vector<HostsEntry> _entries;
  mutable bool _entriesMade = false;
};

}  // namespace windows::file
