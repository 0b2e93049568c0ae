// Comparing the domain definitions with the zone map's Domains key.
#include "cpp/com/dravix/products/vestrel/RestrictedDomainsScan.h"

#include <algorithm>

#include "cpp/com/dravix/products/vestrel/ZoneMap.h"
#include "windows/registry/RegistryExceptions.h"

namespace com::dravix::products::vestrel {

std::pair<std::string, std::string> splitDomain(const std::string& name) {
  const std::string::size_type last = name.rfind('.');
  if (last == std::string::npos || last == 0) return {"", name};
  const std::string::size_type secondToLast = name.rfind('.', last - 1);
  if (secondToLast == std::string::npos) return {"", name};
  return {name.substr(0, secondToLast), name.substr(secondToLast + 1)};
}

RestrictedDomainsScan::RestrictedDomainsScan(const windows::registry::RegistryFactory* registry,
                                             std::vector<RegistryModification>& suggestions,
                                             std::vector<std::string>& problems)
    : _registry(registry), _suggestions(suggestions), _problems(problems) {}

void RestrictedDomainsScan::run(const DomainDefinitions& definitions) {
  if (definitions.empty()) return;
  try {
    // The registry is enumerated once, up front; every later decision looks up folded names in
    // this set.
    const HostSet present = presentHosts();
    std::size_t ordinal = 0;
    for (const auto& [name, definition] : definitions) {
      // The ordinal grows for every definition, including those that produce no record.
      DefinitionRecords records(_suggestions, "domaingroup", ordinal++, definition.description,
                                definition.recommend);
      const auto [sub, domain] = splitDomain(name);
      const std::string domainKey = subkeyPath(ZONE_MAP_DOMAINS, domain);
      const std::string hostKey = sub.empty() ? domainKey : subkeyPath(domainKey, sub);
      if (present.count(foldedKeyName(name)) != 0) {
        if (!definition.add) {
          records.removeSubkey(removalKey(domainKey, hostKey, sub));
        } else if (needsRestrictedZone(hostKey)) {
          records.addRestrictedZone(hostKey);
        }
      } else if (definition.add) {
        if (present.count(foldedKeyName(domain)) == 0) records.addSubkey(domainKey);
        if (!sub.empty()) records.addSubkey(hostKey);
        records.addRestrictedZone(hostKey);
      }
    }
  } catch (const windows::registry::RegistryException& e) {
    // A registry failure here ends the whole scan with one problem line.
    _problems.push_back(e.getMessage());
  }
}

// A first-level key with exactly one dot is a host (example.com); every subkey S of a
// first-level key D is the host S.D. Deeper keys are not hosts.
RestrictedDomainsScan::HostSet RestrictedDomainsScan::presentHosts() const {
  HostSet present;
  const ZoneMapKey base(*_registry, ZONE_MAP_DOMAINS);
  const std::vector<std::string> domains = base.reader().enumerateSubkeys();
  present.reserve(domains.size());
  for (const std::string& domain : domains) {
    // Only first-level keys with one dot count as hosts themselves, but every first-level key is
    // opened, so one with more dots still contributes hosts through its subkeys.
    if (std::count(domain.begin(), domain.end(), '.') == 1) present.insert(foldedKeyName(domain));
    const ZoneMapKey domainKey(*_registry, subkeyPath(ZONE_MAP_DOMAINS, domain));
    for (const std::string& sub : domainKey.reader().enumerateSubkeys()) {
      present.insert(foldedKeyName(sub + "." + domain));
    }
  }
  return present;
}

std::string RestrictedDomainsScan::removalKey(const std::string& domainKey, const std::string& hostKey,
                                              const std::string& sub) const {
  const ZoneMapKey key(*_registry, domainKey);
  const bool holdsOnlyHost = key.reader().enumerateSubkeys().size() <= 1 && !key.reader().valueExists(ZONE_VALUE);
  return sub.empty() || holdsOnlyHost ? domainKey : hostKey;
}

bool RestrictedDomainsScan::needsRestrictedZone(const std::string& hostKey) {
  try {
    const ZoneMapKey key(*_registry, hostKey);
    // readDword runs only when the value exists, because of the short-circuit.
    return !key.reader().valueExists(ZONE_VALUE) || key.reader().readDword(ZONE_VALUE) != RESTRICTED_SITES_ZONE;
  } catch (const windows::registry::RegistryException& e) {
    // Unlike in run, an error here is recorded and counts as needing the zone, so the scan goes
    // on.
    _problems.push_back(e.getMessage());
    return true;
  }
}

}  // namespace com::dravix::products::vestrel
