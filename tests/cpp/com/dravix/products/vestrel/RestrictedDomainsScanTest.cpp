// The domain scan over small zone maps: which records and problems each case leaves.
#include <gtest/gtest.h>

#include "cpp/com/dravix/products/vestrel/RestrictedDomainsScan.h"
#include "ZoneMapTestSupport.h"

namespace zone_map_test {
namespace {

// Each row gives a name and the pair splitDomain must return: the last two dot-separated labels
// form the domain, and what comes before the dot ahead of them is the sub part. Empty labels still
// count, so "a..com" has labels "a", "" and "com" and splits into "a" and ".com", and ".." has
// three empty labels and gives domain ".". A name with one label or none gives an empty sub part.
TEST(SplitDomainTest, LastTwoLabelsAreTheDomain) {
  const struct {
    const char* name;
    const char* sub;
    const char* domain;
  } cases[] = {
      {"ads.example.com", "ads", "example.com"},
      {"a.b.example.com", "a.b", "example.com"},
      {"example.com", "", "example.com"},
      {"localhost", "", "localhost"},
      {"", "", ""},
      {".com", "", ".com"},
      {"..", "", "."},
      {"a..com", "a", ".com"},
  };
  for (const auto& c : cases) {
    // Tags any failing check with the row's name, so it can be told apart from the other rows.
    SCOPED_TRACE(c.name);
    // Comparing the whole pair lets one check cover both halves.
    EXPECT_EQ(std::make_pair(std::string(c.sub), std::string(c.domain)), splitDomain(c.name));
  }
}

// Pairs the shared zone-map fixture with a Case row. Each row runs one scan that writes into the
// fixture's own suggestions and problems.
class DomainsScan : public ZoneMapScanTest, public testing::WithParamInterface<Case> {
 protected:
  void scan(const std::vector<Wish>& wishes) {
    // The scan appends records to suggestions and reports problems into problems. The bool of each
    // wish decides between adding and removing, as the rows show.
    RestrictedDomainsScan(&factory, suggestions, problems).run(definitionsOf<DomainDefinitions>(wishes));
  }
};

TEST_P(DomainsScan, LeavesTheRecordsAndProblemsOfTheCase) {
  const Case& row = GetParam();
  // The fixtures must be seeded before the scan reads the registry.
  seed(row.fixtures);
  scan(row.wishes);
  // Records are compared as text lines in the order the scan appended them, so a change in order
  // fails the row.
  EXPECT_EQ(row.records, lines(suggestions));
  expectProblems(row.problemStarts);
}

const std::string map = "zonemap-domains.reg";
// The one problem expected from the zone-check row: the text host under zones.test holds its *
// value with a type the scan refuses. The text is compared exactly, spacing included, and is built
// on zoneMap so it follows the fixture's base path.
const std::string textZone =
    "Unexpected registry type, where REG_DWORD, REG_BINARY or REG_DWORD_LITTLE_ENDIAN  was expected.\n"
    "The actual type was 1.\nProblem occured with key:HKEY_CURRENT_USER\\" + zoneMap +
    "Domains\\zones.test\\text\\*\n";

// Each row holds a name, the fixture files, the wishes, the expected record lines and the expected
// problems. The number after domaingroup follows the definitions' sorted names and counts those
// that need no record. In OrdinalsCountDefinitionsWithoutRecords, plain.test takes 0 without a
// record and zz.test gets 1. In the zones row, restricted.zones.test uses up 1, so text gets 2. In
// the last row the scan stops at odd.quirk, so zz.test gets no records.
const Case domainCases[] = {
    {"EmptyMapAddsDomainsAndHosts", {}, {{"example.org", true}, {"ads.example.com", true}},
     {"domaingroup0 ADD_SUBKEY Domains\\example.com", "domaingroup0 ADD_SUBKEY Domains\\example.com\\ads",
      "domaingroup0 ADD_VALUE Domains\\example.com\\ads *=4", "domaingroup1 ADD_SUBKEY Domains\\example.org",
      "domaingroup1 ADD_VALUE Domains\\example.org *=4"},
     {}},
    // With the Domains key gone, a scan that read the registry would report it.
    {"NoDefinitionsReadNothing", {"zonemap-missing.reg"}, {}, {}, {}},
    {"MissingBaseKeyIsOneProblem", {"zonemap-missing.reg"}, {{"example.com", true}}, {},
     {missingKey(zoneMap + "Domains")}},
    {"RestrictedDomainNeedsNothing", {map}, {{"plain.test", true}}, {}, {}},
    {"DomainIsRemovedWhateverItHolds", {map}, {{"plain.test", false}, {"two-hosts.test", false}},
     {"domaingroup0 REMOVE_SUBKEY Domains\\plain.test", "domaingroup1 REMOVE_SUBKEY Domains\\two-hosts.test"},
     {}},
    {"HostBelowPresentDomainAddsOnlyTheHost", {map}, {{"ads.plain.test", true}},
     {"domaingroup0 ADD_SUBKEY Domains\\plain.test\\ads", "domaingroup0 ADD_VALUE Domains\\plain.test\\ads *=4"},
     {}},
    {"LastHostTakesItsDomainKey", {map}, {{"ads.only-host.test", false}},
     {"domaingroup0 REMOVE_SUBKEY Domains\\only-host.test"}, {}},
    {"HostBesideAnotherGoesAlone", {map}, {{"ads.two-hosts.test", false}},
     {"domaingroup0 REMOVE_SUBKEY Domains\\two-hosts.test\\ads"}, {}},
    {"HostBesideTheDomainsOwnZoneGoesAlone", {map}, {{"ads.own-zone.test", false}},
     {"domaingroup0 REMOVE_SUBKEY Domains\\own-zone.test\\ads"}, {}},
    {"HostZoneIsCheckedAndProblemsDoNotStopTheScan", {map},
     {{"none.zones.test", true}, {"restricted.zones.test", true}, {"text.zones.test", true},
      {"trusted.zones.test", true}},
     {"domaingroup0 ADD_VALUE Domains\\zones.test\\none *=4", "domaingroup2 ADD_VALUE Domains\\zones.test\\text *=4",
      "domaingroup3 ADD_VALUE Domains\\zones.test\\trusted *=4"},
     {textZone}},
    {"AbsentHostNeedsNoRemoval", {map}, {{"missing.test", false}, {"www.only-host.test", false}}, {}, {}},
    {"FirstLevelKeyWithTwoDotsIsNoHost", {map}, {{"ads.two-dots.test", true}},
     {"domaingroup0 ADD_SUBKEY Domains\\two-dots.test", "domaingroup0 ADD_SUBKEY Domains\\two-dots.test\\ads",
      "domaingroup0 ADD_VALUE Domains\\two-dots.test\\ads *=4"},
     {}},
    {"OrdinalsCountDefinitionsWithoutRecords", {map}, {{"plain.test", true}, {"zz.test", true}},
     {"domaingroup1 ADD_SUBKEY Domains\\zz.test", "domaingroup1 ADD_VALUE Domains\\zz.test *=4"}, {}},
    // The registry compares key names without regard to case, and so does the scan.
    {"KeysMatchInAnyLetterCase", {map}, {{"ads.upper.test", false}, {"upper.test", true}, {"www.upper.test", true}},
     {"domaingroup0 REMOVE_SUBKEY Domains\\upper.test\\ads", "domaingroup2 ADD_SUBKEY Domains\\upper.test\\www",
      "domaingroup2 ADD_VALUE Domains\\upper.test\\www *=4"},
     {}},
    {"RegistryErrorOutsideTheZoneCheckEndsTheScan", {map},
     {{"new.test", true}, {"odd.quirk", false}, {"zz.test", true}},
     {"domaingroup0 ADD_SUBKEY Domains\\new.test", "domaingroup0 ADD_VALUE Domains\\new.test *=4"},
     {missingKey(zoneMap + "Domains\\odd.quirk")}},
};

// titleOf names each instance after its row, so a failure report shows which case broke.
INSTANTIATE_TEST_SUITE_P(Cases, DomainsScan, testing::ValuesIn(domainCases), titleOf);

// The earlier record must stay at index 0, which shows the scan appends to suggestions.
// ads.example.com needs three records: the domain key, the host key and its value, at indices 1 to
// 3. example.org needs two, at indices 4 and 5, so 1 + 3 + 2 = 6. Each record carries its
// definition's text and flag.
TEST_F(ZoneMapScanTest, DomainRecordsCarryTheDefinitionAndAreAppended) {
  addEarlierRecord();
  DomainDefinitions definitions;
  definitions["ads.example.com"] = {"ads.example.com", true, "Adds ads", true};
  definitions["example.org"] = {"example.org", true, "Adds org", false};
  RestrictedDomainsScan(&factory, suggestions, problems).run(definitions);

  ASSERT_EQ(6u, suggestions.size());
  EXPECT_EQ("earlier", suggestions[0].key);
  expectCarried(1, 4, "Adds ads", true);
  expectCarried(4, 6, "Adds org", false);
  // Key records have an empty value name.
  EXPECT_EQ("", suggestions[1].valueName);
  // Index 3 is the * value of the new host key: a DWORD that carries no text.
  EXPECT_EQ(zoneMap + "Domains\\example.com\\ads", suggestions[3].key);
  EXPECT_EQ(RegistryData::DWORD_DATA, suggestions[3].data.type);
  EXPECT_EQ("", suggestions[3].data.text);
}

}  // namespace
}  // namespace zone_map_test
