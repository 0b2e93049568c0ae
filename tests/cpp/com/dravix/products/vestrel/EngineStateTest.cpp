// The engine's state machine: runs, their outcomes, listeners, counters and waiting.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "cpp/com/dravix/products/vestrel/Framework.h"
#include "cpp/com/dravix/products/vestrel/VestrelEngineExceptions.h"
#include "EngineTestSupport.h"
#include "exceptions/GeneralExceptions.h"
#include "io/IOException.h"
#include "windows/registry/RegistryExceptions.h"

namespace engine_test {
namespace {

using States = std::vector<EngineState>;

// Every test starts with product A, counter 7, loaded, and with product B, counter 8, staged for
// the reload that follows an update run.
class EngineStateTest : public EngineFixture {
 protected:
  EngineStateTest() {
    loadPlain(definitionsXml(productInfo("A", 7)), definitionsXml(""));
    installFiles("B", 8);
  }

  // What the update procedure leaves for the reload after an update run.
  void installFiles(const std::string& tag, int counter) {
    loader.files[".\\system\\definitions.xml.ves"] = definitionsXml(productInfo(tag, counter));
    loader.files[".\\system\\definitions-sig.xml"] = "not read in plain mode";
    loader.files[".\\system\\permanent-definitions.xml.ves"] = definitionsXml("");
  }

  // Runs start and waits for the run to end in final; the states notified on the way.
  template <typename Start>
  States runTo(Start start, EngineState final) {
    // Clearing first makes the returned states only those of this run. waitFor blocks until final
    // has been notified, so the run has ended when this returns.
    listener.clear();
    start();
    listener.waitFor(final);
    return listener.states();
  }

  // finish() first brings the engine back to ready, then a run is driven to the requested state;
  // ENGINE_READY needs no run. The behaviour is then reset to NOT_NECESSARY so that later runs in
  // the same test do not reuse the one set here.
  void reach(EngineState state) {
    engine->finish();
    switch (state) {
      case ENGINE_SCAN_FINISHED: runTo([&] { engine->startScan(); }, state); break;
      case ENGINE_UPDATE_FINISHED_UPDATED:
        update.behaviour = [] { return VestrelUpdate::UPDATED; };
        runTo([&] { engine->startUpdate(); }, state);
        break;
      case ENGINE_UPDATE_CANCELLED:
        update.behaviour = [] { return VestrelUpdate::CANCELLED; };
        runTo([&] { engine->startUpdate(); }, state);
        break;
      default: break;
    }
    update.behaviour = [] { return VestrelUpdate::NOT_NECESSARY; };
    ASSERT_EQ(state, engine->getState());
  }
};

// The change counter adds one per state change: scan gives 2 (scanning, finished), fix gives 2,
// and finish gives 1, for 5 in all. An empty printed report means no start broke a state rule.
TEST_F(EngineStateTest, ScanFixAndFinishPassThroughTheirStatesCountingEachChangeOnce) {
  EXPECT_EQ(ENGINE_READY, engine->getState());
  EXPECT_EQ(0u, engine->getChangeCounter());
  const std::string printed = reports([&] {
    EXPECT_EQ((States{ENGINE_SCANNING, ENGINE_SCAN_FINISHED}),
              runTo([&] { engine->startScan(); }, ENGINE_SCAN_FINISHED));
    EXPECT_EQ((States{ENGINE_FIXING, ENGINE_FIX_FINISHED}),
              runTo([&] { engine->startFix(); }, ENGINE_FIX_FINISHED));
    listener.clear();
    engine->finish();
  });
  EXPECT_EQ("", printed);
  EXPECT_EQ((States{ENGINE_READY}), listener.states());
  EXPECT_EQ(5u, engine->getChangeCounter());
  EXPECT_EQ(ENGINE_READY, engine->getState());
}

// One update run: what the procedure returns or throws, whether the reload finds files, and the
// state and message expected.
struct UpdateOutcome {
  const char* name;
  std::function<std::int32_t()> behaviour;
  bool filesInstalled;
  EngineState final;
  const char* message;  // how the error message begins
};

// The error message depends on what was thrown: a VestrelUpdateException's message is kept as is,
// a VestrelEngineException gets "Exception: " in front, and anything else gets a fixed text naming
// _update. Only an UPDATED result reloads and switches the name to B. In the last row the reload
// finds nothing and the run ends in error.
TEST_F(EngineStateTest, UpdateRunsEndInTheStateTheProcedureAndReloadDecide) {
  const UpdateOutcome outcomes[] = {
      {"installed", [] { return VestrelUpdate::UPDATED; }, true, ENGINE_UPDATE_FINISHED_UPDATED, ""},
      {"nothing newer", [] { return VestrelUpdate::NOT_NECESSARY; }, true, ENGINE_UPDATE_NOT_NECESSARY, ""},
      {"cancelled", [] { return VestrelUpdate::CANCELLED; }, true, ENGINE_UPDATE_CANCELLED, ""},
      {"update failure", []() -> std::int32_t { throw VestrelUpdateException("Update went wrong."); }, true,
       ENGINE_UPDATE_ERROR, "Update went wrong."},
      {"library failure", []() -> std::int32_t { throw VestrelEngineException("Engine trouble."); }, true,
       ENGINE_UPDATE_ERROR, "Exception: Engine trouble."},
      {"foreign failure", []() -> std::int32_t { throw std::runtime_error("foreign"); }, true,
       ENGINE_UPDATE_ERROR, "An unexpected exception (...) occured in VestrelEngineImpl::_update()"},
      {"installed files missing", [] { return VestrelUpdate::UPDATED; }, false, ENGINE_UPDATE_ERROR,
       "Exception: No such file: .\\system\\definitions.xml.ves"},
  };
  for (const UpdateOutcome& row : outcomes) {
    SCOPED_TRACE(row.name);
    // Each row starts again from ready, with A/7 loaded, so one row's outcome cannot carry into
    // the next.
    reach(ENGINE_READY);
    loadPlain(definitionsXml(productInfo("A", 7)), definitionsXml(""));
    // Cleared so that the "installed files missing" row has nothing staged; the other rows stage B
    // again.
    loader.files.clear();
    if (row.filesInstalled) installFiles("B", 8);
    update.behaviour = row.behaviour;
    EXPECT_EQ((States{ENGINE_UPDATING, row.final}), runTo([&] { engine->startUpdate(); }, row.final));
    if (row.final == ENGINE_UPDATE_ERROR) {
      EXPECT_EQ(0u, engine->getErrorMessage().find(row.message)) << engine->getErrorMessage();
    }
    // The procedure got the loaded definitions' address and counter, the engine's
    // collaborators, and a worker below normal priority with COM initialised.
    EXPECT_EQ("http://A.example/update.xml", update.url);
    EXPECT_EQ(7, update.counter);
    EXPECT_EQ(&saver, update.saver);
    EXPECT_EQ(uncompressor, update.uncompressorSeen);
    EXPECT_EQ("PUBLIC-KEY", update.key);
    EXPECT_TRUE(update.comInitialized);
    EXPECT_EQ(THREAD_PRIORITY_BELOW_NORMAL, update.priority);
    EXPECT_EQ(row.final == ENGINE_UPDATE_FINISHED_UPDATED ? "Name B" : "Name A", engine->getProductName());
  }
}

// The staged definitions carry the "Z:" prefix, so the plain-mode reload tries to parse the
// prefixed text as XML and fails. The run ends in error and product A stays loaded.
TEST_F(EngineStateTest, PlainModeReloadOfTheInstalledContainersFails) {
  loader.files[".\\system\\definitions.xml.ves"] = "Z:" + definitionsXml(productInfo("B", 8));
  update.behaviour = [] { return VestrelUpdate::UPDATED; };
  runTo([&] { engine->startUpdate(); }, ENGINE_UPDATE_ERROR);
  EXPECT_EQ(0u, engine->getErrorMessage().find(
                    "Exception: Error when loading the XML document from the memory.\n\nError Code: "));
  EXPECT_EQ("Name A", engine->getProductName());
}

// A result that none of the cases above handles is reported through the printed report, and the
// state is left at ENGINE_UPDATING because no final state is set.
TEST_F(EngineStateTest, AnUnknownUpdateResultIsReportedAndLeavesTheRunUpdating) {
  update.behaviour = [] { return 3; };
  const std::string printed = reports([&] {
    engine->startUpdate();
    waitForTheRun();
  });
  EXPECT_NE(std::string::npos, printed.find("Message: false\n")) << printed;
  EXPECT_EQ(ENGINE_UPDATING, engine->getState());
}

// A row for one start: the state it starts from, the start method as a member pointer, the two
// states the run must pass through, and the report expected.
struct Start {
  const char* name;
  EngineState from;
  void (VestrelEngine::*start)();
  EngineState running;
  EngineState final;
  const char* assertion;  // the report expected, or null when the start is allowed
};

// The rule strings are the exact conditions expected in the printed report when a start is made
// from a state the rule does not allow. The run still goes through scanning/fixing/updating to its
// normal end.
TEST_F(EngineStateTest, StartsCheckTheirStateReportAWrongOneAndRunAnyway) {
  const char* scanRule = "_state == ENGINE_READY || _state == ENGINE_UPDATE_FINISHED_UPDATED";
  const char* fixRule = "_state == ENGINE_SCAN_FINISHED";
  const char* updateRule = "_state == ENGINE_READY || _state == ENGINE_UPDATE_CANCELLED";
  const Start starts[] = {
      {"scan after ready", ENGINE_READY, &VestrelEngine::startScan, ENGINE_SCANNING, ENGINE_SCAN_FINISHED, nullptr},
      {"scan right after an update", ENGINE_UPDATE_FINISHED_UPDATED, &VestrelEngine::startScan, ENGINE_SCANNING,
       ENGINE_SCAN_FINISHED, nullptr},
      {"scan over a scan's results", ENGINE_SCAN_FINISHED, &VestrelEngine::startScan, ENGINE_SCANNING,
       ENGINE_SCAN_FINISHED, scanRule},
      {"scan after a cancelled update", ENGINE_UPDATE_CANCELLED, &VestrelEngine::startScan, ENGINE_SCANNING,
       ENGINE_SCAN_FINISHED, scanRule},
      {"fix after a scan", ENGINE_SCAN_FINISHED, &VestrelEngine::startFix, ENGINE_FIXING, ENGINE_FIX_FINISHED,
       nullptr},
      {"fix without a scan", ENGINE_READY, &VestrelEngine::startFix, ENGINE_FIXING, ENGINE_FIX_FINISHED, fixRule},
      {"update after ready", ENGINE_READY, &VestrelEngine::startUpdate, ENGINE_UPDATING,
       ENGINE_UPDATE_NOT_NECESSARY, nullptr},
      {"update after a cancelled one", ENGINE_UPDATE_CANCELLED, &VestrelEngine::startUpdate, ENGINE_UPDATING,
       ENGINE_UPDATE_NOT_NECESSARY, nullptr},
      {"update over a scan's results", ENGINE_SCAN_FINISHED, &VestrelEngine::startUpdate, ENGINE_UPDATING,
       ENGINE_UPDATE_NOT_NECESSARY, updateRule},
  };
  for (const Start& row : starts) {
    SCOPED_TRACE(row.name);
    reach(row.from);
    States states;
    // reports captures what the run prints, so a rule breach shows as text and does not abort the
    // test.
    const std::string printed =
        reports([&] { states = runTo([&] { (engine.get()->*row.start)(); }, row.final); });
    EXPECT_EQ((States{row.running, row.final}), states);
    if (row.assertion == nullptr) {
      EXPECT_EQ("", printed);
    } else {
      EXPECT_NE(std::string::npos, printed.find("Message: " + std::string(row.assertion) + "\n")) << printed;
    }
  }
}

// The update run fails first so that an error message exists. finish then clears the suggestions
// and scan problems, but keeps the fix problems and the error message. A later scan clears its own
// lists, and only a fix clears the fix problems.
TEST_F(EngineStateTest, FinishEmptiesTheScanResultsOnlyAndRunsClearTheirOwnLists) {
  update.behaviour = []() -> std::int32_t { throw VestrelUpdateException("Kept."); };
  runTo([&] { engine->startUpdate(); }, ENGINE_UPDATE_ERROR);
  engine->getSuggestions().registryModifications.resize(2);
  engine->getSuggestions().hostsModifications.resize(1);
  engine->getScanProblems().push_back("scan problem");
  engine->getFixProblems().push_back("fix problem");
  engine->finish();
  EXPECT_EQ(ENGINE_READY, engine->getState());
  EXPECT_TRUE(engine->getSuggestions().registryModifications.empty());
  EXPECT_TRUE(engine->getSuggestions().hostsModifications.empty());
  EXPECT_TRUE(engine->getScanProblems().empty());
  EXPECT_EQ(1u, engine->getFixProblems().size());
  EXPECT_EQ("Kept.", engine->getErrorMessage());
  EXPECT_EQ("", engine->getLogFilePath());

  engine->getSuggestions().hostsModifications.resize(1);
  engine->getScanProblems().push_back("scan problem");
  runTo([&] { engine->startScan(); }, ENGINE_SCAN_FINISHED);
  EXPECT_TRUE(engine->getSuggestions().hostsModifications.empty());
  EXPECT_TRUE(engine->getScanProblems().empty());
  EXPECT_EQ(1u, engine->getFixProblems().size());
  runTo([&] { engine->startFix(); }, ENGINE_FIX_FINISHED);
  EXPECT_TRUE(engine->getFixProblems().empty());
}

TEST_F(EngineStateTest, CancelReachesTheProcedureOnlyWhileUpdating) {
  // Cancelling while ready, and again after a scan, must not reach the procedure: cancels stays 0.
  engine->cancelUpdate();
  reach(ENGINE_SCAN_FINISHED);
  engine->cancelUpdate();
  EXPECT_EQ(0, update.cancels);
  reach(ENGINE_READY);
  // The procedure blocks until cancelled, so the run is certainly in ENGINE_UPDATING when
  // cancelUpdate is called.
  update.behaviour = [&] {
    update.cancelled.wait();
    return VestrelUpdate::CANCELLED;
  };
  listener.clear();
  engine->startUpdate();
  listener.waitFor(ENGINE_UPDATING);
  engine->cancelUpdate();
  listener.waitFor(ENGINE_UPDATE_CANCELLED);
  EXPECT_EQ(1, update.cancels);
  // The run has already ended, so this later cancel is not passed on and the count stays 1.
  engine->cancelUpdate();
  EXPECT_EQ(1, update.cancels);
}

// Each listener gets ENGINE_UPDATING, the three progress notifications, and the final state: 5
// changes, numbered before+1 to before+5. The progress value is compared with a fixed value.
TEST_F(EngineStateTest, ProgressNotificationsCountOnceAndReachEveryListenerOnce) {
  RecordingListener second;
  second.watch(engine.get());
  engine->addListener(&second);
  engine->addListener(&listener);  // already there: still called once a change
  update.behaviour = [&] {
    for (int chunk = 0; chunk < 3; ++chunk) update.notifyListeners();
    return VestrelUpdate::NOT_NECESSARY;
  };
  const std::uint32_t before = engine->getChangeCounter();
  runTo([&] { engine->startUpdate(); }, ENGINE_UPDATE_NOT_NECESSARY);
  second.waitFor(ENGINE_UPDATE_NOT_NECESSARY);
  for (RecordingListener* each : {&listener, &second}) {
    const std::vector<RecordingListener::Change> changes = each->changes();
    ASSERT_EQ(5u, changes.size());
    for (std::size_t i = 0; i < changes.size(); ++i) {
      EXPECT_EQ(before + 1 + i, changes[i].counter) << i;
      EXPECT_EQ(i + 1 < changes.size() ? ENGINE_UPDATING : ENGINE_UPDATE_NOT_NECESSARY, changes[i].state);
    }
  }
  EXPECT_EQ(before + 5, engine->getChangeCounter());
  EXPECT_EQ(42, engine->getProgress());
  engine->removeListener(&second);
}

TEST_F(EngineStateTest, RemovingAListenerDuringARunWaitsForTheRun) {
  Gate entered;
  Gate release;
  update.behaviour = [&] {
    entered.open();
    release.wait();
    return VestrelUpdate::NOT_NECESSARY;
  };
  engine->startUpdate();
  entered.wait();
  // The releaser opens release only after removing is opened, just before removeListener, so the
  // run is still held when removal begins; removal can only return once the run has gone on to its
  // end.
  Gate removing;
  std::thread releaser([&] {
    removing.wait();
    release.open();
  });
  removing.open();
  engine->removeListener(&listener);
  // Had removal not waited, the run would still be held at the gate.
  EXPECT_EQ(ENGINE_UPDATE_NOT_NECESSARY, engine->getState());
  releaser.join();
  const std::size_t seen = listener.states().size();
  // finish notifies ENGINE_READY. The removed listener must not record it, so its count of states
  // stays the same.
  engine->finish();
  EXPECT_EQ(seen, listener.states().size()) << "a removed listener is not called";
}

// As with removal: engine.reset() must not return before the blocked run has finished, which
// runEnded shows.
TEST_F(EngineStateTest, DestroyingTheEngineDuringARunWaitsForTheRun) {
  Gate entered;
  Gate release;
  std::atomic<bool> runEnded{false};
  update.behaviour = [&] {
    entered.open();
    release.wait();
    runEnded = true;
    return VestrelUpdate::NOT_NECESSARY;
  };
  engine->startUpdate();
  entered.wait();
  Gate destroying;
  std::thread releaser([&] {
    destroying.wait();
    release.open();
  });
  destroying.open();
  engine.reset();
  EXPECT_TRUE(runEnded);
  releaser.join();
}

TEST_F(EngineStateTest, AListenerMayRemoveItselfFromInsideItsNotification) {
  // Removing itself inside its own notification must neither deadlock nor disturb the run. The
  // later finish must then reach no one, so only the two run states are recorded.
  listener.setOnChange([&](EngineState state) {
    if (state == ENGINE_SCAN_FINISHED) engine->removeListener(&listener);
  });
  runTo([&] { engine->startScan(); }, ENGINE_SCAN_FINISHED);
  waitForTheRun();
  engine->finish();
  EXPECT_EQ((States{ENGINE_SCANNING, ENGINE_SCAN_FINISHED}), listener.states());
}

struct ListenerFailure {
  const char* name;
  EngineState throwsAt;
  void (*throwIt)();
  const char* message;
};

// The listener throws when the run reaches its running state. The message depends on the type: in
// a scan, RegistryException is named while IOException and RuntimeException show as "Exception:";
// in a fix, IOException is named as well. A non-library throw gets a fixed text naming _scan or
// _fix.
TEST_F(EngineStateTest, ExceptionsOutsideTheStepsFailTheRunWithTheirTypeName) {
  const ListenerFailure failures[] = {
      {"scan: registry", ENGINE_SCANNING, [] { throw windows::registry::RegistryException("Broken key."); },
       "RegistryException: Broken key."},
      {"scan: input/output", ENGINE_SCANNING, [] { throw io::IOException("Disk."); }, "Exception: Disk."},
      {"scan: library", ENGINE_SCANNING, [] { throw exceptions::RuntimeException("Runtime."); },
       "Exception: Runtime."},
      {"scan: foreign", ENGINE_SCANNING, [] { throw 7; },
       "An unexpected exception (...) occured in VestrelEngineImpl::_scan()"},
      {"fix: input/output", ENGINE_FIXING, [] { throw io::IOException("Disk."); }, "IOException: Disk."},
      {"fix: registry", ENGINE_FIXING, [] { throw windows::registry::RegistryException("Broken key."); },
       "RegistryException: Broken key."},
      {"fix: library", ENGINE_FIXING, [] { throw exceptions::RuntimeException("Runtime."); },
       "Exception: Runtime."},
      {"fix: foreign", ENGINE_FIXING, [] { throw 7; },
       "An unexpected exception (...) occured in VestrelEngineImpl::_fix()"},
  };
  for (const ListenerFailure& row : failures) {
    SCOPED_TRACE(row.name);
    // A fix must start from a finished scan to avoid a rule report, so each row first reaches the
    // state its start allows.
    reach(row.throwsAt == ENGINE_FIXING ? ENGINE_SCAN_FINISHED : ENGINE_READY);
    listener.setOnChange([&](EngineState state) {
      if (state == row.throwsAt) row.throwIt();
    });
    const EngineState failed = row.throwsAt == ENGINE_FIXING ? ENGINE_FIX_ERROR : ENGINE_SCAN_ERROR;
    EXPECT_EQ((States{row.throwsAt, failed}),
              runTo([&] { (row.throwsAt == ENGINE_FIXING ? engine->startFix() : engine->startScan()); }, failed));
    EXPECT_EQ(row.message, engine->getErrorMessage());
    // The hook is removed so that reach() in the next row runs without it.
    listener.setOnChange(nullptr);
  }
}

// A listener throwing on the final ENGINE_SCAN_FINISHED does not turn the scan into an error. The
// throw shows only in the printed report, and the error message stays empty.
TEST_F(EngineStateTest, AListenerFailingOnTheFinishedScanIsReportedAndTheScanStandsFinished) {
  listener.setOnChange([](EngineState state) {
    if (state == ENGINE_SCAN_FINISHED) throw windows::registry::RegistryException("late");
  });
  const std::string printed = reports([&] {
    engine->startScan();
    waitForTheRun();
  });
  EXPECT_NE(std::string::npos, printed.find("Message: false\n")) << printed;
  EXPECT_EQ(ENGINE_SCAN_FINISHED, engine->getState());
  EXPECT_EQ("", engine->getErrorMessage());
}

TEST(Framework, NamesItsVersionAndWhereToReportProblems) {
  EXPECT_EQ("0.038b", com::dravix::products::vestrel::getFrameworkVersion());
  // Only an '@' is required, so any mail-style address passes.
  EXPECT_NE(std::string::npos, com::dravix::products::vestrel::getBugReportAddress().find('@'));
}

}  // namespace
}  // namespace engine_test
