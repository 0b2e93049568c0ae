// Installing the definitions and their signature as one: after a failure, and after the
// process dies at any moment, the folder holds the old pair or the new one.
#include <gtest/gtest.h>

#include <signal.h>

#include <random>
#include <thread>

#include "compression/ZlibUncompressionStream.h"
#include "cpp/com/dravix/products/vestrel/DefinitionsInstaller.h"
#include "cpp/com/dravix/products/vestrel/VestrelEngineImpl.h"
#include "cpp/com/dravix/products/vestrel/VestrelUpdateImpl.h"
#include "encryption/pki/MsCheckSignature.h"
#include "io/file/FileExceptions.h"
#include "io/file/TestStreamImpl.h"
#include "support/ChildProcess.h"
#include "windows/com/ComInitializer.h"
#include "UpdateTestSupport.h"

namespace update_test {
namespace {

using com::dravix::products::vestrel::DefinitionsInstaller;

// Saves as the program does, failing from the failAt-th save on (0: never).
class FailingSaver : public io::file::FileSaver {
 public:
  explicit FailingSaver(int failAt) : _failAt(failAt) {}
  void saveFile(const std::string& fileName, const std::string& data, std::ios_base::openmode mode) const override {
    if (++_calls == _failAt) throw io::file::CouldNotSaveFileException("no room for " + fileName);
    io::file::FileHelper::saveFile(fileName, data, mode);
  }

 private:
  int _failAt;
  mutable int _calls = 0;
};

class DefinitionsInstallerTest : public testing::Test {
 protected:
  DefinitionsInstallerTest() {
    installProgramFolder(oldRelease);
    oldPair = InstalledFiles::read();
  }

  bool holds(const Release& release) {
    return readFile("system/definitions.xml.ves") == release.container &&
           readFile("system/definitions-sig.xml") == release.signature;
  }

  testing_support::TempDirectory dir;
  const Release oldRelease = signedRelease(definitions("Old", 5, "http://u.example/update.xml"));
  const Release newRelease = signedRelease(definitions("New", 6, "http://u.example/update.xml"));
  InstalledFiles oldPair;
};

TEST_F(DefinitionsInstallerTest, APairIsInstalledWithNothingLeftBeside) {
  DefinitionsInstaller::install(io::file::FileSaverImpl(), newRelease.container, newRelease.signature);
  EXPECT_TRUE(holds(newRelease));
  EXPECT_EQ(oldPair.names, InstalledFiles::read().names);
}

TEST_F(DefinitionsInstallerTest, AFailedStepLeavesTheOldPair) {
  for (int failAt = 1; failAt <= 3; ++failAt) {
    SCOPED_TRACE(failAt);
    EXPECT_THROW(DefinitionsInstaller::install(FailingSaver(failAt), newRelease.container, newRelease.signature),
                 io::file::CouldNotSaveFileException);
    EXPECT_EQ(oldPair, InstalledFiles::read());
  }
  // The old signature cannot be moved aside (a folder holds its place), after the old
  // definitions were: they are moved back.
  std::filesystem::create_directories("system/definitions-sig.xml.old/in-the-way");
  testing::internal::CaptureStdout();
  try {
    DefinitionsInstaller::install(io::file::FileSaverImpl(), newRelease.container, newRelease.signature);
    ADD_FAILURE() << "installed";
  } catch (const io::file::CouldNotSaveFileException& e) {
    EXPECT_EQ("Could not move the file .\\system\\definitions-sig.xml to .\\system\\definitions-sig.xml.old.",
              e.getMessage().substr(0, e.getMessage().find('\n')));
  }
  testing::internal::GetCapturedStdout();
  std::filesystem::remove_all("system/definitions-sig.xml.old");
  EXPECT_EQ(oldPair, InstalledFiles::read());
}

// Every state an install passes through, as a process that died there leaves it.
TEST_F(DefinitionsInstallerTest, RecoveryFindsTheOldPairUntilTheJournalIsGoneAndTheNewOneAfter) {
  const std::string ves = "system/definitions.xml.ves";
  const std::string sig = "system/definitions-sig.xml";
  const std::string journal = "system/definitions-install.journal";
  auto newFiles = [&] {
    writeFile(ves + ".new", newRelease.container);
    writeFile(sig + ".new", newRelease.signature);
  };
  auto moveOut = [&](const std::string& file) { std::filesystem::rename(file, file + ".old"); };
  auto moveIn = [&](const std::string& file) { std::filesystem::rename(file + ".new", file); };
  struct Case {
    std::string moment;
    std::function<void()> leave;
    bool newPair;
  };
  const std::vector<Case> cases = {
      {"a save cut short", [&] { writeFile(ves + ".new.~0123456789abcdef", "part"); }, false},
      {"new files written", [&] { newFiles(); }, false},
      {"journal written", [&] { newFiles(); writeFile(journal, ""); }, false},
      {"old definitions aside", [&] { newFiles(); writeFile(journal, ""); moveOut(ves); }, false},
      {"old pair aside", [&] { newFiles(); writeFile(journal, ""); moveOut(ves); moveOut(sig); }, false},
      {"new definitions in",
       [&] { newFiles(); writeFile(journal, ""); moveOut(ves); moveOut(sig); moveIn(ves); }, false},
      {"new pair in",
       [&] { newFiles(); writeFile(journal, ""); moveOut(ves); moveOut(sig); moveIn(ves); moveIn(sig); }, false},
      {"journal removed",
       [&] {
         newFiles(); writeFile(journal, ""); moveOut(ves); moveOut(sig); moveIn(ves); moveIn(sig);
         std::filesystem::remove(journal);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.moment);
    installProgramFolder(oldRelease);
    c.leave();
    DefinitionsInstaller::recover();
    EXPECT_TRUE(holds(c.newPair ? newRelease : oldRelease));
    EXPECT_EQ(oldPair.names, InstalledFiles::read().names);
  }
}

// The installer's process is killed at random moments, over and over; each time, once
// recovered as start-up recovers it, the folder holds one of the two pairs, and the engine
// loads it with the signature check.
TEST_F(DefinitionsInstallerTest, AProcessKilledDuringInstallsLeavesAPairThatLoads) {
  const windows::com::ComInitializer com;
  const Release other = signedRelease(definitions("Other", 7, "http://u.example/update.xml"));
  writeFile("a.ves", newRelease.container);
  writeFile("a-sig.xml", newRelease.signature);
  writeFile("b.ves", other.container);
  writeFile("b-sig.xml", other.signature);
  std::mt19937 random(std::random_device{}());
  // An install takes some tens of milliseconds (it syncs every step): kills land anywhere
  // in the first few.
  std::uniform_int_distribution<int> pause(0, 250000);
  const std::string publicKey = testData("test-publickey.dat");
  std::set<std::string> seen;
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    {
      testing_support::ChildProcess installer({VESTREL_INSTALL_HELPER, dir.path().string()});
      std::string line;
      ASSERT_TRUE(installer.readLine(line));  // under way
      std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
      installer.kill(SIGKILL);
      installer.wait();
    }
    const com::dravix::products::vestrel::VestrelUpdateImpl startUp;  // recovers
    const bool a = holds(newRelease);
    const bool b = holds(other);
    const bool old = holds(oldRelease);
    ASSERT_TRUE(a || b || old);
    seen.insert(a ? "a" : b ? "b" : "old");
    EXPECT_EQ(oldPair.names, InstalledFiles::read().names);
    com::dravix::products::vestrel::VestrelEngineImpl engine(
        nullptr, const_cast<com::dravix::products::vestrel::VestrelUpdateImpl*>(&startUp), nullptr, nullptr, nullptr,
        nullptr, false, &publicKey, nullptr, std::make_unique<compression::ZlibUncompressionStream>(),
        std::make_unique<encryption::pki::XmlSignature>(), std::make_unique<encryption::pki::MsCheckSignature>());
    io::file::TestStreamImpl definitionsStream(readFile("system/definitions.xml.ves"));
    io::file::TestStreamImpl signatureStream(readFile("system/definitions-sig.xml"));
    io::file::TestStreamImpl permanentStream(readFile("system/permanent-definitions.xml.ves"));
    EXPECT_NO_THROW(engine.loadDefinitions(definitionsStream, signatureStream, permanentStream));
  }
  // Both pairs were found at some point: the kills did land at different moments.
  EXPECT_GE(seen.size(), 2u);
}

}  // namespace
}  // namespace update_test
