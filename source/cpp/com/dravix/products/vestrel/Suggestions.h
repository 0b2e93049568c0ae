// The suggestions of the last scan: registry changes and HOSTS file changes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "windows/file/HostsEntry.h"

namespace com::dravix::products::vestrel {

// The typed value of a registry suggestion.
struct RegistryData {
  enum Type : std::int32_t { STRING_DATA = 0, DWORD_DATA = 1 };
  Type type = STRING_DATA;
  std::uint32_t number = 0;
  std::string text;
};

// One suggested change of the zone map.
struct RegistryModification {
  enum Action : std::int32_t { ADD_SUBKEY = 0, ADD_VALUE = 1, REMOVE_SUBKEY = 2, REMOVE_VALUE = 3 };
  HKEY root = HKEY_CURRENT_USER;
  std::string key;  // below the hive, without a leading backslash
  Action action = ADD_SUBKEY;
  std::string valueName;
  RegistryData data;
  std::string description;
  std::string group;  // records of one definition share it and are applied together
  bool recommend = false;
  bool selected = false;
};

// One suggested change of the HOSTS file: a line to append, or a line to remove.
struct HostsModification {
  enum Kind : std::int32_t { ADD_ENTRY = 0, REMOVE_ENTRY = 1 };
  Kind kind = ADD_ENTRY;
  windows::file::HostsEntry entry;  // removals: a copy of the existing line
  std::string description;
  bool recommend = false;
  bool selected = false;
};

struct Suggestions {
  std::vector<RegistryModification> registryModifications;
  std::vector<HostsModification> hostsModifications;
};

}  // namespace com::dravix::products::vestrel
