// Scan runs of the engine against a registry store: the zone-map scans' records and
// problems as the engine hands them to the user interface.
#include <gtest/gtest.h>

#include <stdexcept>

#include "EngineTestSupport.h"
#include "ZoneMapTestSupport.h"

namespace zone_map_test {
namespace {

using engine_test::RecordingListener;

// The store's registry, except that opening the key at failingPath throws an exception
// from outside the library.
class BreakingFactory : public windows::registry::RegistryFactoryImpl {
 public:
  std::unique_ptr<windows::registry::RegistryKey> openKey(HKEY root, const std::string& path,
                                                          REGSAM access) const override {
    // A std::runtime_error, not one of the library's exceptions, so the engine takes its path for
    // unexpected failures.
    if (path == failingPath) throw std::runtime_error("broken");
    return RegistryFactoryImpl::openKey(root, path, access);
  }
  std::string failingPath;
};

class ZoneMapScanRun : public testing::Test {
 protected:
  ZoneMapScanRun() {
    // The listener watches the engine's state and is added as its listener, so it records every
    // state change of the scan.
    listener.watch(&engine);
    engine.addListener(&listener);
  }

  // Loads the modifications as plain definitions and runs a scan to its end.
  std::vector<EngineState> scan(const std::string& modifications) {
    io::file::TestStreamImpl definitions(
        engine_test::definitionsXml(engine_test::productInfo("Z", 1), modifications));
    io::file::TestStreamImpl signature("");
    io::file::TestStreamImpl permanent(engine_test::definitionsXml(""));
    // The definitions carry only the given modifications and an empty signature; the permanent set
    // has none.
    engine.loadDefinitions(definitions, signature, permanent);
    engine.startScan();
    // Blocks until the scan reports finished, then returns every state the listener saw in order.
    listener.waitFor(ENGINE_SCAN_FINISHED);
    return listener.states();
  }

  windows::com::ComInitializer com;
  testing_support::TempRegistry registry;
  BreakingFactory factory;
  engine_test::FakeUpdate update;
  engine_test::FakeFileLoader loader;
  engine_test::FakeFileSaver saver;
  engine_test::FakeFileExistsChecker existsChecker;
  windows::file::DirectoryCreatorImpl directoryCreator;
  std::string publicKey;
  RecordingListener listener;
  // The engine reads the registry through the breaking factory, so a test can make one key fail to
  // open.
  VestrelEngineImpl engine{&factory, &update,  nullptr, &loader, &saver, &existsChecker, true,
                           &publicKey, &directoryCreator, nullptr, nullptr, nullptr};
};

TEST_F(ZoneMapScanRun, DomainRecordsComeBeforeRangeRecordsAndProblemsAreKept) {
  registry.import("zonemap-domains.reg");
  registry.import("zonemap-ranges.reg");
  const auto states = scan(
      "<restricted-domains-plugin>"
      "<domain add='true' recommend='true'>ads.plain.test</domain>"
      "<domain add='true'>text.zones.test</domain>"
      "</restricted-domains-plugin>"
      "<restricted-ranges-plugin>"
      "<range add='true'>192.0.2.1</range>"
      "<range add='false' info='Frees it'>10.0.0.1</range>"
      "</restricted-ranges-plugin>");

  // One scan gives exactly two state changes, even with a problem recorded.
  EXPECT_EQ((std::vector<EngineState>{ENGINE_SCANNING, ENGINE_SCAN_FINISHED}), states);
  EXPECT_EQ(ENGINE_SCAN_FINISHED, engine.getState());
  const std::vector<RegistryModification>& records = engine.getSuggestions().registryModifications;
  EXPECT_EQ((std::vector<std::string>{
                "domaingroup0 ADD_SUBKEY Domains\\plain.test\\ads",
                "domaingroup0 ADD_VALUE Domains\\plain.test\\ads *=4",
                "domaingroup1 ADD_VALUE Domains\\zones.test\\text *=4",
                "rangegroup0 REMOVE_SUBKEY Ranges\\Range1",
                "rangegroup1 ADD_SUBKEY Ranges\\Range8",
                "rangegroup1 ADD_VALUE Ranges\\Range8 :Range=\"192.0.2.1\"",
                "rangegroup1 ADD_VALUE Ranges\\Range8 *=4",
            }),
            lines(records));
  ASSERT_EQ(7u, records.size());
  // With no info attribute, the description is built from the domain. The recommend attribute is
  // carried onto every record of that domain.
  EXPECT_EQ("Adds the ads.plain.test domain to the restricted zone", records[0].description);
  EXPECT_TRUE(records[0].recommend);
  // An info attribute becomes the description, and without recommend the record is not
  // recommended.
  EXPECT_EQ("Frees it", records[3].description);
  EXPECT_FALSE(records[3].recommend);
  ASSERT_EQ(1u, engine.getScanProblems().size());
  // The problem names the value under text.zones.test that the fixture holds. The domain's
  // ADD_VALUE record is still produced.
  EXPECT_NE(std::string::npos, engine.getScanProblems()[0].find("Domains\\zones.test\\text\\*"));
  EXPECT_TRUE(engine.getSuggestions().hostsModifications.empty());
}

TEST_F(ZoneMapScanRun, FailedRangeScanKeepsDomainRecordsUntilFinish) {
  registry.import("zonemap-range-text-zone.reg");
  scan("<restricted-domains-plugin><domain add='true'>example.org</domain></restricted-domains-plugin>"
       "<restricted-ranges-plugin><range add='true'>10.1.1.1</range></restricted-ranges-plugin>");

  EXPECT_EQ(ENGINE_SCAN_FINISHED, engine.getState());
  // The range scan fails on the fixture's Range1 value but the domain scan's records remain.
  EXPECT_EQ((std::vector<std::string>{"domaingroup0 ADD_SUBKEY Domains\\example.org",
                                      "domaingroup0 ADD_VALUE Domains\\example.org *=4"}),
            lines(engine.getSuggestions().registryModifications));
  ASSERT_EQ(1u, engine.getScanProblems().size());
  EXPECT_NE(std::string::npos, engine.getScanProblems()[0].find("Ranges\\Range1\\*"));

  // finish clears both the suggested records and the problems.
  engine.finish();
  EXPECT_TRUE(engine.getSuggestions().registryModifications.empty());
  EXPECT_TRUE(engine.getScanProblems().empty());
}

TEST_F(ZoneMapScanRun, OtherFailureEndsOneScanWithAnAssertionReport) {
  // Opening the Domains key throws, so only the domain scan ends.
  factory.failingPath = zoneMap + "Domains";
  testing::internal::CaptureStdout();
  scan("<restricted-domains-plugin><domain add='true'>example.org</domain></restricted-domains-plugin>"
       "<restricted-ranges-plugin><range add='true'>10.1.1.1</range></restricted-ranges-plugin>");
  const std::string reports = testing::internal::GetCapturedStdout();

  // The report goes to standard output and names the engine's source file.
  EXPECT_NE(std::string::npos, reports.find("Assertion failed. Message: false\nFile: ")) << reports;
  EXPECT_NE(std::string::npos, reports.find("VestrelEngineImpl.cpp")) << reports;
  EXPECT_EQ(ENGINE_SCAN_FINISHED, engine.getState());
  EXPECT_EQ((std::vector<std::string>{"rangegroup0 ADD_SUBKEY Ranges\\Range1",
                                      "rangegroup0 ADD_VALUE Ranges\\Range1 :Range=\"10.1.1.1\"",
                                      "rangegroup0 ADD_VALUE Ranges\\Range1 *=4"}),
            lines(engine.getSuggestions().registryModifications));
  // The failed domain scan leaves no entry among the scan problems.
  EXPECT_TRUE(engine.getScanProblems().empty());
}

}  // namespace
}  // namespace zone_map_test
