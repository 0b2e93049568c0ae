// A fresh registry store seeded from ".reg" fixtures, and records written as short lines,
// for the tests of the zone-map scans.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpp/com/dravix/products/vestrel/Definitions.h"
#include "cpp/com/dravix/products/vestrel/Suggestions.h"
#include "support/TempRegistry.h"
#include "windows/registry/RegistryFactoryImpl.h"

namespace zone_map_test {

using namespace com::dravix::products::vestrel;

inline const std::string zoneMap = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\ZoneMap\\";

// "<group> <action> <key below ZoneMap>", then " <value>=<number>" or " <value>=\"<text>\""
// for a value; the fields the tables do not show are checked by separate tests.
inline std::string line(const RegistryModification& record) {
  static const char* const actions[] = {"ADD_SUBKEY", "ADD_VALUE", "REMOVE_SUBKEY", "REMOVE_VALUE"};
  std::string key = record.key;
  if (key.rfind(zoneMap, 0) == 0) key.erase(0, zoneMap.size());
  std::string text = record.group + " " + actions[record.action] + " " + key;
  if (record.action == RegistryModification::ADD_VALUE) {
    text += " " + record.valueName + "=" +
            (record.data.type == RegistryData::DWORD_DATA ? std::to_string(record.data.number)
                                                          : "\"" + record.data.text + "\"");
  }
  return text;
}

inline std::vector<std::string> lines(const std::vector<RegistryModification>& records) {
  std::vector<std::string> all;
  for (const RegistryModification& record : records) all.push_back(line(record));
  return all;
}

// One definition of a table row: the name and whether it belongs in the restricted zone.
struct Wish {
  std::string name;
  bool add;
};

// Definitions with a description and recommend flag derived from the name.
template <typename Map>
Map definitionsOf(const std::vector<Wish>& wishes) {
  Map map;
  for (const Wish& wish : wishes) {
    typename Map::mapped_type& definition = map[wish.name];
    definition.name = wish.name;
    definition.add = wish.add;
    definition.description = "About " + wish.name;
    definition.recommend = wish.name.size() % 2 == 0;
  }
  return map;
}

// The message of a key the registry does not have.
inline std::string missingKey(const std::string& path) {
  return "Error when opening a registry key, the key doesn't exist. Key: HKEY_CURRENT_USER\\" + path +
         "\n\nSystem error message: The system cannot find the file specified.\r\n";
}

// A table row: fixtures to import (none: a new profile's empty zone map), the definitions,
// and the records and problems the scan must leave.
struct Case {
  std::string title;
  std::vector<std::string> fixtures;
  std::vector<Wish> wishes;
  std::vector<std::string> records;
  std::vector<std::string> problemStarts;  // each problem begins with its text
};

inline void PrintTo(const Case& row, std::ostream* out) { *out << row.title; }
inline std::string titleOf(const testing::TestParamInfo<Case>& row) { return row.param.title; }

class ZoneMapScanTest : public testing::Test {
 protected:
  void seed(const std::vector<std::string>& fixtures) {
    for (const std::string& fixture : fixtures) registry.import(fixture);
  }

  void expectProblems(const std::vector<std::string>& starts) {
    ASSERT_EQ(starts.size(), problems.size()) << testing::PrintToString(problems);
    for (std::size_t i = 0; i < starts.size(); ++i) {
      EXPECT_EQ(starts[i], problems[i].substr(0, starts[i].size())) << problems[i];
    }
  }

  // A record already in the list, which a scan appends after.
  void addEarlierRecord() {
    RegistryModification earlier;
    earlier.key = "earlier";
    suggestions.push_back(earlier);
  }

  // Records from to to (excluded) carry the hive, the definition's description and
  // recommend flag, and are not selected.
  void expectCarried(std::size_t from, std::size_t to, const std::string& description, bool recommend) {
    ASSERT_LE(to, suggestions.size());
    for (std::size_t i = from; i < to; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(HKEY_CURRENT_USER, suggestions[i].root);
      EXPECT_EQ(description, suggestions[i].description);
      EXPECT_EQ(recommend, suggestions[i].recommend);
      EXPECT_FALSE(suggestions[i].selected);
    }
  }

  testing_support::TempRegistry registry;
  windows::registry::RegistryFactoryImpl factory;
  std::vector<RegistryModification> suggestions;
  std::vector<std::string> problems;
};

}  // namespace zone_map_test
