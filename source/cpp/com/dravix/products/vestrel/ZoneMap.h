// What the two zone-map scans share: where the zone map lies, reading one of its keys, and
// appending the records of one definition.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "cpp/com/dravix/products/vestrel/Suggestions.h"
#include "platform/win32.h"
#include "windows/registry/RegistryFactory.h"

namespace com::dravix::products::vestrel {

// The zone map's keys for host names and for address ranges, below HKEY_CURRENT_USER.
inline constexpr char ZONE_MAP_DOMAINS[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\ZoneMap\\Domains";
inline constexpr char ZONE_MAP_RANGES[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\ZoneMap\\Ranges";
// The value holding a host's or range's zone, and the Restricted Sites zone.
inline constexpr char ZONE_VALUE[] = "*";
inline constexpr DWORD RESTRICTED_SITES_ZONE = 4;

// The path of a subkey below key.
inline std::string subkeyPath(const std::string& key, const std::string& name) { return key + "\\" + name; }

// A key name as the registry compares it, without regard to the case of ASCII letters.
// Host names are ASCII (international ones in their ASCII form); other bytes stay.
std::string foldedKeyName(std::string name);

// One zone-map key below HKEY_CURRENT_USER, open for reading.
class ZoneMapKey {
 public:
  // Throws what RegistryFactory::openKey throws (RegistryKeyNotFoundException when the key
  // is missing).
  ZoneMapKey(const windows::registry::RegistryFactory& registry, const std::string& path);
  const windows::registry::RegistryReader& reader() const { return *_reader; }

 private:
  std::unique_ptr<windows::registry::RegistryKey> _key;
  // Declared after the key, which must outlive it.
  std::unique_ptr<windows::registry::RegistryReader> _reader;
};

// Appends the records of one definition to the registry suggestions. All of them carry
// the definition's description and recommend flag and the group text prefix + ordinal, so
// that the fix applies them together. The description must outlive it.
class DefinitionRecords {
 public:
  DefinitionRecords(std::vector<RegistryModification>& suggestions, const char* groupPrefix,
                    std::size_t ordinal, const std::string& description, bool recommend);

  void addSubkey(const std::string& key) { append(key, RegistryModification::ADD_SUBKEY, "", RegistryData{}); }
  void removeSubkey(const std::string& key) {
    append(key, RegistryModification::REMOVE_SUBKEY, "", RegistryData{});
  }
  // The value "*" = DWORD 4 on key.
  void addRestrictedZone(const std::string& key);
  // A string value on key.
  void addString(const std::string& key, const std::string& valueName, const std::string& text);

 private:
  void append(const std::string& key, RegistryModification::Action action, const std::string& valueName,
              RegistryData data);

  std::vector<RegistryModification>& _suggestions;
  std::string _group;
  const std::string& _description;
  bool _recommend;
};

}  // namespace com::dravix::products::vestrel
