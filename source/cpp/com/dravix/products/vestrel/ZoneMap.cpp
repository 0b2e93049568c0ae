// Reading zone-map keys and appending the records of one definition.
#include "cpp/com/dravix/products/vestrel/ZoneMap.h"

#include <utility>

namespace com::dravix::products::vestrel {

// Only the ASCII letters A to Z are lowered, whatever the locale: "Example.COM" becomes
// "example.com" and bytes above 127 are left as they are.
std::string foldedKeyName(std::string name) {
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

// _key is built first because it is declared first, and the reader is then created over the open
// key.
ZoneMapKey::ZoneMapKey(const windows::registry::RegistryFactory& registry, const std::string& path)
    : _key(registry.openKey(HKEY_CURRENT_USER, path, KEY_READ)), _reader(registry.createReader(*_key)) {}

// The group is the prefix followed by the decimal ordinal, e.g. prefix "zone" and ordinal 3 give
// "zone3".
DefinitionRecords::DefinitionRecords(std::vector<RegistryModification>& suggestions, const char* groupPrefix,
                                     std::size_t ordinal, const std::string& description, bool recommend)
    : _suggestions(suggestions),
      _group(groupPrefix + std::to_string(ordinal)),
      _description(description),
      _recommend(recommend) {}

void DefinitionRecords::addRestrictedZone(const std::string& key) {
  RegistryData data;
  data.type = RegistryData::DWORD_DATA;
  data.number = RESTRICTED_SITES_ZONE;
  append(key, RegistryModification::ADD_VALUE, ZONE_VALUE, std::move(data));
}

void DefinitionRecords::addString(const std::string& key, const std::string& valueName, const std::string& text) {
  RegistryData data;
  data.type = RegistryData::STRING_DATA;
  data.text = text;
  append(key, RegistryModification::ADD_VALUE, valueName, std::move(data));
}

void DefinitionRecords::append(const std::string& key, RegistryModification::Action action,
                               const std::string& valueName, RegistryData data) {
  // Every record targets HKEY_CURRENT_USER and starts unselected; records keep the order of the
  // add calls.
  RegistryModification record;
  record.root = HKEY_CURRENT_USER;
  record.key = key;
  record.action = action;
  record.valueName = valueName;
  record.data = std::move(data);
  record.description = _description;
  record.group = _group;
  record.recommend = _recommend;
  record.selected = false;
  _suggestions.push_back(std::move(record));
}

}  // namespace com::dravix::products::vestrel
