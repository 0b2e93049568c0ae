// The hosts-block scan: compares the host definitions with the HOSTS file.
#pragma once

#include <string>
#include <vector>

#include "cpp/com/dravix/products/vestrel/Definitions.h"
#include "cpp/com/dravix/products/vestrel/Suggestions.h"
#include "io/file/FileOperations.h"
#include "windows/file/HostsFile.h"

namespace windows::registry {
class RegistryFactory;
}

namespace com::dravix::products::vestrel {

// The line that redirects host to 127.0.0.1: the name starts in the 17th column.
windows::file::HostsEntry blockingLine(const std::string& host);

// The third scan of a scan run, on the worker thread. Does nothing without host
// definitions; otherwise loads hostsFile (which keeps the lines for the fix) and appends
// to suggestions the removal of every repeated host line, then for each definition in
// name order what brings the host's first line in line with it. Throws nothing: a failure
// ends the scan with its message in scanProblems and an assertion report; suggestions
// already appended stay.
void _scanHostsBlock(const HostDefinitions& definitions, windows::file::HostsFile& hostsFile,
                     const io::file::FileLoader& fileLoader,
                     const io::file::FileExistsChecker& fileExistsChecker,
                     const windows::registry::RegistryFactory& registryFactory,
                     std::vector<HostsModification>& suggestions,
                     std::vector<std::string>& scanProblems);

}  // namespace com::dravix::products::vestrel
