// The scan step that compares the range definitions with the zone map's address ranges.
#pragma once

#include <string>
#include <vector>

#include "cpp/com/dravix/products/vestrel/Definitions.h"
#include "cpp/com/dravix/products/vestrel/Suggestions.h"
#include "windows/registry/RegistryFactory.h"

namespace com::dravix::products::vestrel {

// Suggests the changes that put the defined ranges into the Restricted Sites zone or take
// them out of the zone map. The zone map keeps a range as a subkey of Ranges (Range1,
// Range2, ...) whose ":Range" value holds the range's text and "*" its zone; ranges are
// found by that text, never by the key's name. Worker thread only.
class RestrictedRangesScan {
 public:
  // None owned; registry is used only when there are definitions.
  RestrictedRangesScan(const windows::registry::RegistryFactory* registry,
                       std::vector<RegistryModification>& suggestions, std::vector<std::string>& problems);

  // Appends the records of every definition whose wish is not met, in map order, grouped
  // "rangegroup" + the definition's ordinal. A new range gets the key numbered one above
  // the highest number in use, and the next new range the number after that. A registry
  // error becomes a line of problems and ends the scan; other exceptions are thrown.
  // Records appended before a failure stay.
  void run(const RangeDefinitions& definitions);

 private:
  const windows::registry::RegistryFactory* _registry;
  std::vector<RegistryModification>& _suggestions;
  std::vector<std::string>& _problems;
};

}  // namespace com::dravix::products::vestrel
