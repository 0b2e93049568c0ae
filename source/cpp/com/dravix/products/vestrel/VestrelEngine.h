// The engine as start-up and the user interface see it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cpp/com/dravix/products/vestrel/EngineState.h"
#include "cpp/com/dravix/products/vestrel/Observable.h"
#include "cpp/com/dravix/products/vestrel/Suggestions.h"
#include "io/IStream.h"

namespace com::dravix::products::vestrel {

// Runs scans, fixes and updates on one worker thread and tells its listeners of every
// change, on the thread that made it. Results (suggestions, problems, messages) are read
// and selections written on the user-interface thread only while no run is active: in a
// ready, finished or failed state.
class VestrelEngine : public Observable {
 public:
  // Replaces the definitions model from the three streams. Throws on any failure.
  virtual void loadDefinitions(io::IStream& definitions, io::IStream& signature,
                               io::IStream& permanentDefinitions) = 0;
  // Each starts its run on a new worker thread and returns at once. A start in the wrong
  // state is reported as an assertion and goes on.
  virtual void startScan() = 0;    // from ENGINE_READY or ENGINE_UPDATE_FINISHED_UPDATED
  virtual void startFix() = 0;     // from ENGINE_SCAN_FINISHED
  virtual void startUpdate() = 0;  // from ENGINE_READY or ENGINE_UPDATE_CANCELLED
  // Empties the suggestions and scan problems and returns to ENGINE_READY.
  virtual void finish() = 0;
  // Asks a running update to end as cancelled; does nothing in any other state.
  virtual void cancelUpdate() = 0;

  // From any thread.
  virtual EngineState getState() const = 0;
  // The number of changes notified so far; from any thread.
  virtual std::uint32_t getChangeCounter() const = 0;
  virtual std::string getErrorMessage() const = 0;
  virtual Suggestions& getSuggestions() = 0;
  // From any thread.
  virtual std::int32_t getProgress() const = 0;
  virtual std::string getLogFilePath() const = 0;
  virtual std::vector<std::string>& getFixProblems() = 0;
  virtual std::vector<std::string>& getScanProblems() = 0;

  // Product information and messages; from any thread, at any time.
  virtual std::string getProductName() const = 0;
  virtual std::string getProductVersion() const = 0;
  virtual std::string getProductUrl() const = 0;
  virtual std::string getTroubleshootUrl() const = 0;
  virtual std::string getManualUpdateUrl() const = 0;
  virtual std::string getPublisher() const = 0;
  virtual std::string getAuthor() const = 0;
  virtual std::int32_t getDefinitionVersion() const = 0;
  virtual std::string getIntroduction() const = 0;
  virtual std::string getScanFinishedMessage() const = 0;
};

}  // namespace com::dravix::products::vestrel
