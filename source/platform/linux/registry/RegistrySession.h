// The process's registry: its store, open handles and commit timer, behind one lock.
#pragma once

#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>

#include "platform/linux/registry.h"
#include "platform/linux/registry/CommitTimer.h"
#include "platform/linux/registry/KeyHandles.h"
#include "platform/linux/registry/RegistryStore.h"

namespace platform::registry {

// One per process; every registry function runs inside it, so that the program's threads
// (worker and user interface) and the commit timer take turns.
class RegistrySession {
 public:
  // How long writes gather before their transaction is committed.
  static constexpr auto commitInterval = std::chrono::milliseconds(100);

  static RegistrySession& instance();

  // Runs action(store, handles) under the lock, opening the default store first when none
  // is open, and returns its result. A failure of the store becomes a result code;
  // writes says which code an I/O failure gets (ERROR_CANTWRITE or ERROR_CANTREAD).
  template <class Action>
  LSTATUS run(bool writes, Action&& action) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (const LSTATUS opened = ensureOpen(); opened != ERROR_SUCCESS) return opened;
    LSTATUS result;
    try {
      result = action(*_store, _handles);
    } catch (const SqliteError& error) {
      result = failed(error, writes);
    } catch (const std::bad_alloc&) {
      result = ERROR_NOT_ENOUGH_MEMORY;
    }
    afterCall();
    return result;
  }

  LSTATUS flush();
  LSTATUS open(const std::string& path);
  LSTATUS close();

 private:
  RegistrySession();
  LSTATUS ensureOpen();
  void reportOnce(const std::string& path, const std::string& reason);
  void closeAtExit();
  // Arms the timer for a transaction the call began, or commits at once after exit.
  void afterCall();
  LSTATUS failed(const SqliteError& error, bool writes);
  LSTATUS commitNow(bool letOthersIn);
  void timerDue();
  static void atExit();

  std::mutex _mutex;
  std::unique_ptr<RegistryStore> _store;
  KeyHandles _handles;
  CommitTimer _timer;
  bool _exiting = false;
  // The store openStore named; empty: the default one.
  std::string _namedPath;
  std::set<std::string> _reportedPaths;
};

// The system's code for a failed SQLite call.
LSTATUS resultOf(int sqliteCode, bool writes);

}  // namespace platform::registry
