// Applying the selected suggestions to the registry and the HOSTS file, and the fix log.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cpp/com/dravix/products/vestrel/Suggestions.h"
#include "io/file/FileOperations.h"
#include "windows/file/DirectoryCreator.h"
#include "windows/file/HostsEntry.h"
#include "windows/registry/RegistryFactory.h"

namespace util {
class DateAndTime;
}

namespace com::dravix::products::vestrel {

// The head of the log: what ran, and where to get help.
struct FixLogHeader {
  std::string productName;
  std::string productVersion;
  std::string productUrl;
  std::string troubleshootUrl;
};

// What a fix run borrows from the engine.
struct FixContext {
  // Reached only when a registry suggestion is selected.
  const windows::registry::RegistryFactory* registryFactory;
  // The HOSTS lines as the scan loaded them; the file is not read again. Asked for only
  // when a HOSTS suggestion is selected: a large file's line list costs hundreds of MB.
  std::function<const std::vector<windows::file::HostsEntry>&()> hostsEntries;
  // Writes the edited lines as the HOSTS file. Throws CouldNotSaveFileException.
  std::function<void(const std::vector<windows::file::HostsEntry>&)> saveHosts;
  const io::file::FileSaver& fileSaver;
  const windows::file::DirectoryCreator& directoryCreator;
  FixLogHeader header;
};

// What a fix run leaves in the engine: filled as the run goes, so that a failed run keeps
// what was done up to its failure.
struct FixResults {
  std::vector<std::string>& registryChanges;
  std::vector<std::string>& hostsChanges;
  std::vector<std::string>& problems;
  std::string& logFilePath;
};

// Applies the selected suggestions and writes the log into the documents folder. A
// registry failure of one suggestion and a failed HOSTS save become problems; anything
// else passes on (IOException from the log folder or the log, GetFolderPathException, ...)
// and no log is written. Changes the selected flags of registry suggestions by the group
// rule. On the worker thread.
void runFix(Suggestions& suggestions, const FixContext& context, FixResults& results);

// Every run of neighbouring registry suggestions with the same group takes the selected
// flag of its first record, so that a definition is applied whole or not at all.
void applyGroupRule(std::vector<RegistryModification>& modifications);

// Applies the selected registry suggestions in list order: one line per change made, the
// message of each RegistryException as a problem. A key is added or removed at most once
// per call, whichever action comes first; a removal takes the keys below the key with it.
void applyRegistryModifications(const std::vector<RegistryModification>& modifications,
                                const windows::registry::RegistryFactory& registryFactory,
                                std::vector<std::string>& changes, std::vector<std::string>& problems);

// The HOSTS lines with the selected suggestions applied in list order: an addition appends
// its line, a removal takes out the first equal line still there (none: nothing happens).
// Appends a change line for each addition and removal made. Time linear in both counts.
std::vector<windows::file::HostsEntry> editHostsEntries(const std::vector<windows::file::HostsEntry>& entries,
                                                        const std::vector<HostsModification>& modifications,
                                                        std::vector<std::string>& changeLines);

// The log's text for a run's results.
std::string fixLogText(const FixLogHeader& header, const std::vector<std::string>& registryChanges,
                       const std::vector<std::string>& hostsChanges, const std::vector<std::string>& problems);

// The log file's name for a moment: "\2005-12-09 14.03.27.txt".
std::string fixLogFileName(const util::DateAndTime& moment);

}  // namespace com::dravix::products::vestrel
