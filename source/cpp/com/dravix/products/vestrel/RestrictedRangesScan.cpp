// Comparing the range definitions with the zone map's Ranges key, and numbering new ranges.
#include "cpp/com/dravix/products/vestrel/RestrictedRangesScan.h"

#include <unordered_map>

#include "cpp/com/dravix/products/vestrel/ZoneMap.h"
#include "windows/registry/RegistryExceptions.h"

namespace com::dravix::products::vestrel {
namespace {

constexpr char RANGE_VALUE[] = ":Range";
constexpr char RANGE_PREFIX[] = "Range";
constexpr std::string::size_type RANGE_PREFIX_LENGTH = sizeof RANGE_PREFIX - 1;

struct PresentRange {
  std::string subkey;
  DWORD zone = 0;  // 0 when the range has no "*" value
};

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// In any letter case: the registry would take a new Range12 for an existing range12.
bool beginsWithRange(const std::string& name) {
  return name.size() > RANGE_PREFIX_LENGTH &&
         foldedKeyName(name.substr(0, RANGE_PREFIX_LENGTH)) == foldedKeyName(RANGE_PREFIX);
}

// Range numbers are decimal digits without leading zeros, kept as text because a name may
// hold more digits than any integer type.
bool isGreater(const std::string& number, const std::string& than) {
  return number.size() != than.size() ? number.size() > than.size() : number > than;
}

std::string plusOne(std::string number) {
  for (auto digit = number.rbegin(); digit != number.rend(); ++digit) {
    if (*digit != '9') {
      ++*digit;
      return number;
    }
    *digit = '0';
  }
  return "1" + number;
}

// The number a key's name gives: after "Range", as the C library reads an integer, white
// space, a sign and the digits up to the first other character; "0" for no digits or a
// negative number, which never raise the highest number.
std::string rangeNumber(const std::string& name) {
  std::string::size_type i = RANGE_PREFIX_LENGTH;
  while (i < name.size() && isSpace(name[i])) ++i;
  bool negative = false;
  if (i < name.size() && (name[i] == '+' || name[i] == '-')) negative = name[i++] == '-';
  while (i < name.size() && name[i] == '0') ++i;
  std::string digits;
  while (i < name.size() && name[i] >= '0' && name[i] <= '9') digits += name[i++];
  return digits.empty() || negative ? "0" : digits;
}

}  // namespace

RestrictedRangesScan::RestrictedRangesScan(const windows::registry::RegistryFactory* registry,
                                           std::vector<RegistryModification>& suggestions,
                                           std::vector<std::string>& problems)
    : _registry(registry), _suggestions(suggestions), _problems(problems) {}

void RestrictedRangesScan::run(const RangeDefinitions& definitions) {
  if (definitions.empty()) return;
  try {
    std::string highest = "0";
    std::unordered_map<std::string, PresentRange> present;
    const ZoneMapKey base(*_registry, ZONE_MAP_RANGES);
    const std::vector<std::string> names = base.reader().enumerateSubkeys();
    present.reserve(names.size());
    for (const std::string& name : names) {
      if (beginsWithRange(name)) {
        std::string number = rangeNumber(name);
        if (isGreater(number, highest)) highest = std::move(number);
      }
      const ZoneMapKey range(*_registry, subkeyPath(ZONE_MAP_RANGES, name));
      const windows::registry::RegistryReader& reader = range.reader();
      if (!reader.valueExists(RANGE_VALUE)) continue;
      std::string text = reader.readString(RANGE_VALUE);
      const DWORD zone = reader.valueExists(ZONE_VALUE) ? reader.readDword(ZONE_VALUE) : 0;
      present[std::move(text)] = PresentRange{name, zone};
    }

    std::size_t ordinal = 0;
    for (const auto& [text, definition] : definitions) {
      DefinitionRecords records(_suggestions, "rangegroup", ordinal++, definition.description,
                                definition.recommend);
      const auto found = present.find(text);
      if (found == present.end()) {
        if (!definition.add) continue;
        highest = plusOne(std::move(highest));
        const std::string key = subkeyPath(ZONE_MAP_RANGES, RANGE_PREFIX + highest);
        records.addSubkey(key);
        records.addString(key, RANGE_VALUE, text);
        records.addRestrictedZone(key);
      } else if (!definition.add) {
        records.removeSubkey(subkeyPath(ZONE_MAP_RANGES, found->second.subkey));
      } else if (found->second.zone != RESTRICTED_SITES_ZONE) {
        records.addRestrictedZone(subkeyPath(ZONE_MAP_RANGES, found->second.subkey));
      }
    }
  } catch (const windows::registry::RegistryException& e) {
    _problems.push_back(e.getMessage());
  }
}

}  // namespace com::dravix::products::vestrel
