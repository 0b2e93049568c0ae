// The hosts-block scan.
#include "cpp/com/dravix/products/vestrel/HostsBlockScan.h"

#include <exception>
#include <optional>

#include "exceptions/Assertion.h"
#include "exceptions/Exception.h"

namespace com::dravix::products::vestrel {
namespace {

using windows::file::HostsEntry;

// The one address a blocking line may use: a host line for a blocked host that points anywhere
// else is replaced.
constexpr char blockingAddress[] = "127.0.0.1";

// Each suggestion starts with its selected flag false, so nothing from this scan is applied until
// it is selected; recommend only marks it as advised.
HostsModification modification(HostsModification::Kind kind, const HostsEntry& entry,
                               const std::string& description, bool recommend) {
  return HostsModification{kind, entry, description, recommend, false};
}

// Only the host's first line, as hostMap.find gives it, is compared. For each definition: host
// absent and blocked gives an addition; absent and not blocked gives nothing; present and not
// blocked gives a removal; present, blocked and already at the blocking address gives nothing.
void compare(const HostDefinitions& definitions, const windows::file::HostsFile& hostsFile,
             std::vector<HostsModification>& suggestions) {
  for (const HostsEntry& duplicate : hostsFile.getDuplicates()) {
    suggestions.push_back(
        modification(HostsModification::REMOVE_ENTRY, duplicate, "Duplicate entry", true));
  }
  const windows::file::HostMap& hostMap = hostsFile.getHostMap();
  for (const auto& [name, definition] : definitions) {
    const std::optional<HostsEntry> existing = hostMap.find(name);
    if (!existing) {
      if (definition.block) {
        suggestions.push_back(modification(HostsModification::ADD_ENTRY, blockingLine(name),
                                           definition.description, definition.recommend));
      }
      continue;
    }
    const HostsEntry& entry = *existing;
    if (!definition.block) {
      suggestions.push_back(modification(HostsModification::REMOVE_ENTRY, entry,
                                         definition.description, definition.recommend));
    } else if (entry.address != blockingAddress) {
      // A line that redirects elsewhere (0.0.0.0, or 127.0.0.01) gives way to ours.
      suggestions.push_back(
          modification(HostsModification::REMOVE_ENTRY, entry, definition.description, true));
      // The removal is always recommended, while the new blocking line keeps the definition's
      // recommendation; the removal is listed first, so the fix takes the old line out before it
      // appends the new one.
      suggestions.push_back(modification(HostsModification::ADD_ENTRY, blockingLine(name),
                                         definition.description, definition.recommend));
    }
  }
}

}  // namespace

// Host, address and text are all filled, so the added line is complete without being parsed again
// from its text.
HostsEntry blockingLine(const std::string& host) {
  return HostsEntry{HostsEntry::HOST_LINE, host, blockingAddress,
                    std::string(blockingAddress) + "       " + host};
}

void _scanHostsBlock(const HostDefinitions& definitions, windows::file::HostsFile& hostsFile,
                     const io::file::FileLoader& fileLoader,
                     const io::file::FileExistsChecker& fileExistsChecker,
                     const windows::registry::RegistryFactory& registryFactory,
                     std::vector<HostsModification>& suggestions,
                     std::vector<std::string>& scanProblems) {
  // The user must learn that the HOSTS file was not examined; the report alone would leave
  // a scan that looks complete.
  try {
    // With no definitions the HOSTS file is not read at all, so a missing or unreadable file adds
    // no problem line.
    if (definitions.empty()) return;
    // Suggestions are compared only after a load that succeeded; a load failure leaves the
    // suggestions list unchanged.
    hostsFile.load(fileLoader, fileExistsChecker, registryFactory);
    compare(definitions, hostsFile, suggestions);
  } catch (const exceptions::Exception& e) {
    scanProblems.push_back(e.getMessage());
    exceptions::reportAssertion("false", __FILE__, __LINE__);
  } catch (const std::exception& e) {
    scanProblems.push_back(std::string("The HOSTS file could not be examined: ") + e.what());
    exceptions::reportAssertion("false", __FILE__, __LINE__);
  } catch (...) {
    // A throw of any other type leaves no problem line, only the assertion report.
    exceptions::reportAssertion("false", __FILE__, __LINE__);
  }
}

}  // namespace com::dravix::products::vestrel
