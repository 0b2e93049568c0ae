// Scan, select and fix through the engine: the registry store, the HOSTS file and the log
// end up as the suggestions promised, and a second scan finds nothing left to do.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "EngineTestSupport.h"
#include "ZoneMapTestSupport.h"
#include "cpp/com/dravix/products/vestrel/FixRun.h"
#include "platform/NativePath.h"
#include "support/HostsLocation.h"
#include "windows/registry/RegistryExceptions.h"

namespace {

using namespace com::dravix::products::vestrel;
using engine_test::RecordingListener;
using testing_support::readFile;

// Runs the engine over the real file loader, saver and registry factory against a temporary
// registry and HOSTS directory; only the update procedure is a fake, and the container and
// signature objects are null.
class FixThroughEngine : public testing::Test {
 protected:
  FixThroughEngine() {
    // HOSTS reads and writes, and the fix run's log folder, land in the temporary directory, so
    // the user's own files are never touched.
    testing_support::setHostsDirectory(registry.directory().path().string());
    ::setenv("XDG_DOCUMENTS_DIR", (registry.directory().path() / "documents").c_str(), 1);
    // watch comes before addListener so that the listener already knows the engine when a
    // notification arrives.
    listener.watch(&engine);
    engine.addListener(&listener);
  }
  ~FixThroughEngine() override {
    // Removal waits for any run in progress, so the fixture is not torn down under a running scan
    // or fix.
    engine.removeListener(&listener);
    ::unsetenv("XDG_DOCUMENTS_DIR");
  }

  void scan() {
    // Clearing first keeps waitFor from matching a finished state left over from an earlier run;
    // the second scan below would otherwise return at once.
    listener.clear();
    engine.startScan();
    listener.waitFor(ENGINE_SCAN_FINISHED);
  }
  void fix() {
    listener.clear();
    engine.startFix();
    listener.waitFor(ENGINE_FIX_FINISHED);
  }
  // Only a missing key counts as absent; any other registry exception propagates and fails the
  // test.
  bool keyExists(const std::string& key) const {
    try {
      factory.openKey(HKEY_CURRENT_USER, key, KEY_READ);
      return true;
    } catch (const windows::registry::RegistryKeyNotFoundException&) {
      return false;
    }
  }

  windows::com::ComInitializer com;
  testing_support::TempRegistry registry;
  windows::registry::RegistryFactoryImpl factory;
  engine_test::FakeUpdate update;
  io::file::FileLoaderImpl loader;
  io::file::FileSaverImpl saver;
  io::file::FileExistsCheckerImpl existsChecker;
  windows::file::DirectoryCreatorImpl directoryCreator;
  std::string publicKey;
  RecordingListener listener;
  // Plain mode with null container and signature objects, so the empty signature stream is
  // accepted.
  VestrelEngineImpl engine{&factory,   &update, nullptr, &loader, &saver, &existsChecker, true,
                           &publicKey, &directoryCreator, nullptr, nullptr, nullptr};
};

TEST_F(FixThroughEngine, EverySelectedSuggestionIsApplied) {
  registry.import("zonemap-domains.reg");
  registry.import("zonemap-ranges.reg");
  testing_support::writeFile(registry.directory().file("HOSTS"),
                             "# hosts\r\n127.0.0.1 localhost\r\n10.0.0.1 tracker.example.net\r\n");
  // Mixes removals and additions of domains and ranges with one HOSTS block, so every kind of
  // modification is suggested.
  io::file::TestStreamImpl definitions(engine_test::definitionsXml(
      engine_test::productInfo("E", 1),
      "<restricted-domains-plugin>"
      "<domain add='false'>ads.only-host.test</domain>"
      "<domain add='false'>two-hosts.test</domain>"
      "<domain add='true'>example.org</domain>"
      "<domain add='true'>trusted.zones.test</domain>"
      "</restricted-domains-plugin>"
      "<restricted-ranges-plugin>"
      "<range add='true'>192.0.2.1</range>"
      "<range add='false'>10.0.0.1</range>"
      "</restricted-ranges-plugin>"
      "<hosts-block-plugin><host block='true'>tracker.example.net</host></hosts-block-plugin>"));
  io::file::TestStreamImpl signature("");
  io::file::TestStreamImpl permanent(engine_test::definitionsXml(""));
  engine.loadDefinitions(definitions, signature, permanent);

  scan();
  Suggestions& suggestions = engine.getSuggestions();
  ASSERT_FALSE(suggestions.registryModifications.empty());
  ASSERT_FALSE(suggestions.hostsModifications.empty());
  // Every suggestion is selected, so the fix must apply all of them.
  for (auto& m : suggestions.registryModifications) m.selected = true;
  for (auto& m : suggestions.hostsModifications) m.selected = true;
  // A copy, so the checks below compare against what the scan offered rather than the engine's
  // live suggestions.
  const Suggestions promised = suggestions;
  fix();

  // The message is only evaluated when the check fails, so front() is never called on an empty
  // list.
  EXPECT_TRUE(engine.getFixProblems().empty()) << engine.getFixProblems().front();
  for (const RegistryModification& m : promised.registryModifications) {
    SCOPED_TRACE(zone_map_test::line(m));
    // Removed subkeys must be gone and added ones present; every other action sets a value, which
    // must now read back as the promised data.
    if (m.action == RegistryModification::REMOVE_SUBKEY) {
      EXPECT_FALSE(keyExists(m.key));
    } else if (m.action == RegistryModification::ADD_SUBKEY) {
      EXPECT_TRUE(keyExists(m.key));
    } else {
      const auto key = factory.openKey(HKEY_CURRENT_USER, m.key, KEY_READ);
      const auto reader = factory.createReader(*key);
      // The value is read back with the reader that matches the promised data's type.
      if (m.data.type == RegistryData::DWORD_DATA) {
        EXPECT_EQ(m.data.number, reader->readDword(m.valueName));
      } else {
        EXPECT_EQ(m.data.text, reader->readString(m.valueName));
      }
    }
  }
  // Nothing beside what was removed went with it.
  EXPECT_TRUE(keyExists(zone_map_test::zoneMap + "Domains\\plain.test"));

  const std::string hosts = readFile(registry.directory().file("HOSTS"));
  for (const HostsModification& m : promised.hostsModifications) {
    SCOPED_TRACE(m.entry.text);
    // Matching the whole line with its CRLF keeps a host name from matching inside a longer entry.
    const bool present = hosts.find(m.entry.text + "\r\n") != std::string::npos;
    EXPECT_EQ(m.kind == HostsModification::ADD_ENTRY, present);
  }
  // The lines the definitions did not mention stay at the start of the file.
  EXPECT_EQ(0u, hosts.find("# hosts\r\n127.0.0.1 localhost\r\n"));

  const std::string log = readFile(platform::nativePath(engine.getLogFilePath()));
  // The log folder is named after the product name, "Name E", from productInfo.
  EXPECT_EQ(0u, engine.getLogFilePath().find((registry.directory().path() / "documents").string() +
                                             "\\My Name E Logs\\"));
  EXPECT_NE(std::string::npos, log.find("Registry modifications\n----------------------\n"));
  EXPECT_NE(std::string::npos, log.find("HOSTS modifications\n-------------------\n"));
  EXPECT_NE(std::string::npos, log.find("Removed subkey: HKCU\\" + zone_map_test::zoneMap + "Domains\\only-host.test\n"));
  EXPECT_NE(std::string::npos, log.find("Redirection from 'tracker.example.net' to '10.0.0.1' removed\n"));
  EXPECT_NE(std::string::npos, log.find("No problems encountered during fixing\n\n"));

  // The machine now matches the definitions.
  engine.finish();
  // After finish, a fresh scan over the fixed machine must suggest nothing and report no problems.
  scan();
  EXPECT_TRUE(engine.getSuggestions().registryModifications.empty())
      << zone_map_test::line(engine.getSuggestions().registryModifications.front());
  EXPECT_TRUE(engine.getSuggestions().hostsModifications.empty());
  EXPECT_TRUE(engine.getScanProblems().empty());
}

// A plain file stands where the documents folder's parent should be, so the log folder cannot be
// created.
TEST_F(FixThroughEngine, DocumentsFolderThatCannotBeMadeIsAFixError) {
  testing_support::writeFile(registry.directory().file("not-a-folder"), "");
  ::setenv("XDG_DOCUMENTS_DIR", (registry.directory().path() / "not-a-folder" / "documents").c_str(), 1);
  io::file::TestStreamImpl definitions(engine_test::definitionsXml(engine_test::productInfo("E", 1)));
  io::file::TestStreamImpl signature("");
  io::file::TestStreamImpl permanent(engine_test::definitionsXml(""));
  engine.loadDefinitions(definitions, signature, permanent);
  scan();
  listener.clear();
  engine.startFix();
  // The run ends in the error state rather than finishing, so the wait is for ENGINE_FIX_ERROR.
  listener.waitFor(ENGINE_FIX_ERROR);
  EXPECT_EQ(0u, engine.getErrorMessage().find("Exception: Error when getting a folder path.\nFolder path id: 32773"))
      << engine.getErrorMessage();
}

}  // namespace
