// The scan step that compares the domain definitions with the zone map's host names.
#pragma once

#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "cpp/com/dravix/products/vestrel/Definitions.h"
#include "cpp/com/dravix/products/vestrel/Suggestions.h"
#include "windows/registry/RegistryFactory.h"

namespace com::dravix::products::vestrel {

// (subdomain, domain) of a host name: the domain is its last two labels, the subdomain
// whatever stands left of them. ads.example.com gives (ads, example.com), a.b.example.com
// (a.b, example.com), and a name with fewer than two dots (empty, the name).
std::pair<std::string, std::string> splitDomain(const std::string& name);

// Suggests the changes that put the defined hosts into the Restricted Sites zone or take
// them out of the zone map. The zone map keeps a host as its domain key below Domains and,
// for a subdomain, one subkey of the domain key, whose "*" value holds the zone.
// Worker thread only.
class RestrictedDomainsScan {
 public:
  // None owned; registry is used only when there are definitions.
  RestrictedDomainsScan(const windows::registry::RegistryFactory* registry,
                        std::vector<RegistryModification>& suggestions, std::vector<std::string>& problems);

  // Appends the records of every definition whose wish is not met, in map order, grouped
  // "domaingroup" + the definition's ordinal. A registry error met while checking one
  // host's zone becomes a line of problems and the scan goes on; any other registry error
  // becomes a line of problems and ends the scan. Other exceptions are thrown. Records
  // appended before a failure stay.
  void run(const DomainDefinitions& definitions);

 private:
  // Host names that have a key of their own, compared without regard to letter case as
  // the registry compares key names.
  using HostSet = std::unordered_set<std::string>;

  HostSet presentHosts() const;
  // The key that a removal of host deletes: the domain key itself when the host is all
  // it holds.
  std::string removalKey(const std::string& domainKey, const std::string& hostKey, const std::string& sub) const;
  // Whether the key's "*" value is missing or other than the Restricted Sites zone; a
  // registry error is recorded and counts as yes.
  bool needsRestrictedZone(const std::string& hostKey);

  const windows::registry::RegistryFactory* _registry;
  std::vector<RegistryModification>& _suggestions;
  std::vector<std::string>& _problems;
};

}  // namespace com::dravix::products::vestrel
