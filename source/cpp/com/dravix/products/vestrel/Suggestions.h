// The suggestions of the last scan: registry changes and HOSTS file changes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace com::dravix::products::vestrel {

// The typed value of a registry suggestion.
struct RegistryData {
  enum Type : std::int32_t { STRING_DATA = 0, DWORD_DATA = 1 };
  Type type = STRING_DATA;
  std::uint32_t number = 0;
  std::string text;
};

// One suggested change of the zone map. The scans that make these records give them
// their hive as well, with the registry layer.
struct RegistryModification {
  enum Action : std::int32_t { ADD_SUBKEY = 0, ADD_VALUE = 1, REMOVE_SUBKEY = 2, REMOVE_VALUE = 3 };
  std::string key;  // below the hive, without a leading backslash
  Action action = ADD_SUBKEY;
  std::string valueName;
  RegistryData data;
  std::string description;
  std::string group;  // records of one definition share it and are applied together
  bool recommend = false;
  bool selected = false;
};

// One suggested change of the HOSTS file. The hosts scan gives it the line it adds or
// removes, with the HOSTS file layer.
struct HostsModification {
  enum Kind : std::int32_t { ADD_ENTRY = 0, REMOVE_ENTRY = 1 };
  Kind kind = ADD_ENTRY;
  std::string description;
  bool recommend = false;
  bool selected = false;
};

struct Suggestions {
  std::vector<RegistryModification> registryModifications;
  std::vector<HostsModification> hostsModifications;
};

}  // namespace com::dravix::products::vestrel
