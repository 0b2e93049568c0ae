// The range scan over small zone maps: records, problems and the numbering of new ranges.
#include <gtest/gtest.h>

#include "cpp/com/dravix/products/vestrel/RestrictedRangesScan.h"
#include "ZoneMapTestSupport.h"

namespace zone_map_test {
namespace {

// These tests run the range scan over registry fixtures seeded per row and compare the appended
// records, as text lines, and the problems. The helper added builds the three lines of one new
// range key, and operator+ joins two such lists so a row can expect two new ranges. The rows show
// that a new range takes the number one above the highest existing RangeN. Numbers are read as
// decimal, names match in any letter case, and there is no width limit. The last test checks that
// an earlier record stays first and that each record carries its definition's text and flag.
class RangesScan : public ZoneMapScanTest, public testing::WithParamInterface<Case> {};

TEST_P(RangesScan, LeavesTheRecordsAndProblemsOfTheCase) {
  const Case& row = GetParam();
  // Seeding must come before the scan, which reads the registry that the fixtures lay out.
  seed(row.fixtures);
  RestrictedRangesScan(&factory, suggestions, problems).run(definitionsOf<RangeDefinitions>(row.wishes));
  EXPECT_EQ(row.records, lines(suggestions));
  expectProblems(row.problemStarts);
}

// The three records of a new range numbered number, for text.
std::vector<std::string> added(int group, const std::string& number, const std::string& text) {
  const std::string head = "rangegroup" + std::to_string(group);
  // The leading space joins the key onto the verb that comes before it.
  const std::string key = " Ranges\\Range" + number;
  return {head + " ADD_SUBKEY" + key, head + " ADD_VALUE" + key + " :Range=\"" + text + "\"",
          head + " ADD_VALUE" + key + " *=4"};
}

// first is taken by value, so the append changes a copy and never the caller's list.
std::vector<std::string> operator+(std::vector<std::string> first, const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

const std::string map = "zonemap-ranges.reg";

const Case rangeCases[] = {
    {"EmptyMapGetsRange1", {}, {{"10.1.1.1", true}}, added(0, "1", "10.1.1.1"), {}},
    {"NewRangesNumberUpFromTheHighest", {map}, {{"192.0.2.1", true}, {"192.0.2.2", true}},
     added(0, "8", "192.0.2.1") + added(1, "9", "192.0.2.2"), {}},
    {"RestrictedRangeNeedsNothing", {map}, {{"10.0.0.1", true}}, {}, {}},
    {"RangeIsRemovedByItsKey", {map}, {{"10.0.0.1", false}, {"10.0.0.20", false}},
     {"rangegroup0 REMOVE_SUBKEY Ranges\\Range1", "rangegroup1 REMOVE_SUBKEY Ranges\\Ranges"}, {}},
    {"OtherOrNoZoneGetsTheRestrictedZone", {map}, {{"10.0.0.30", true}, {"10.0.0.7", true}, {"fe80::1", true}},
     {"rangegroup0 ADD_VALUE Ranges\\Range *=4", "rangegroup1 ADD_VALUE Ranges\\Range7 *=4",
      "rangegroup2 ADD_VALUE Ranges\\Range3 *=4"},
     {}},
    {"LaterKeyOfTheSameTextCounts", {map}, {{"10.0.0.22", true}}, {"rangegroup0 ADD_VALUE Ranges\\Range4 *=4"}, {}},
    {"TextsCompareExactly", {map}, {{"FE80::1", true}, {"fe80::1 ", true}},
     added(0, "8", "FE80::1") + added(1, "9", "fe80::1 "), {}},
    {"AbsentRangeNeedsNoRemoval", {map}, {{"192.0.2.1", false}}, {}, {}},
    {"OrdinalsCountDefinitionsWithoutRecords", {map}, {{"10.0.0.1", true}, {"192.0.2.1", false}, {"192.0.2.2", true}},
     added(2, "8", "192.0.2.2"), {}},
    {"Range2And10GiveRange11", {"zonemap-range-numbers.reg"}, {{"192.0.2.1", true}}, added(0, "11", "192.0.2.1"),
     {}},
    {"NamesAreReadAsDecimalNumbers", {"zonemap-range-name-forms.reg"}, {{"192.0.2.1", true}},
     added(0, "10", "192.0.2.1"), {}},
    // The registry would take Range12 for range12 and overwrite that range.
    {"LowerCaseNamesCount", {"zonemap-range-letter-case.reg"}, {{"192.0.2.1", true}},
     added(0, "13", "192.0.2.1"), {}},
    {"NumbersHaveNoWidthLimit", {"zonemap-range-long-number.reg"}, {{"192.0.2.1", true}, {"192.0.2.2", true}},
     added(0, "100000000000000000000", "192.0.2.1") + added(1, "100000000000000000001", "192.0.2.2"), {}},
    {"NoDefinitionsReadNothing", {"zonemap-missing.reg"}, {}, {}, {}},
    {"MissingBaseKeyIsOneProblem", {"zonemap-missing.reg"}, {{"10.1.1.1", true}}, {},
     {missingKey(zoneMap + "Ranges")}},
    {"ZoneStoredAsTextEndsTheScan", {"zonemap-range-text-zone.reg"}, {{"10.1.1.1", true}}, {},
     {"Unexpected registry type, where REG_DWORD, REG_BINARY or REG_DWORD_LITTLE_ENDIAN  was expected.\n"
      "The actual type was 1.\nProblem occured with key:HKEY_CURRENT_USER\\" +
      zoneMap + "Ranges\\Range1\\*\n"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, RangesScan, testing::ValuesIn(rangeCases), titleOf);

// Index 0 is the earlier record. It is followed by the new key (no value name), the :Range text
// value and the * DWORD value, 1 + 3 = 4.
TEST_F(ZoneMapScanTest, RangeRecordsCarryTheDefinitionAndAreAppended) {
  addEarlierRecord();
  RangeDefinitions definitions;
  definitions["10.1.1.1"] = {"10.1.1.1", true, "Adds the range", true};
  RestrictedRangesScan(&factory, suggestions, problems).run(definitions);

  ASSERT_EQ(4u, suggestions.size());
  EXPECT_EQ("earlier", suggestions[0].key);
  expectCarried(1, 4, "Adds the range", true);
  EXPECT_EQ("", suggestions[1].valueName);
  EXPECT_EQ(RegistryData::STRING_DATA, suggestions[2].data.type);
  EXPECT_EQ(RegistryData::DWORD_DATA, suggestions[3].data.type);
}

}  // namespace
}  // namespace zone_map_test
