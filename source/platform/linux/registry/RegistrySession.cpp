// Opening, committing and closing the store for the whole process.
#include "platform/linux/registry/RegistrySession.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace platform::registry {

LSTATUS resultOf(int sqliteCode, bool writes) {
  switch (sqliteCode & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return ERROR_BUSY;
    case SQLITE_NOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_FULL:
      return ERROR_DISK_FULL;
    case SQLITE_READONLY:
    case SQLITE_PERM:
      return ERROR_ACCESS_DENIED;
    case SQLITE_CANTOPEN:
      return ERROR_CANTOPEN;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return ERROR_BADDB;
    case SQLITE_TOOBIG:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return writes ? ERROR_CANTWRITE : ERROR_CANTREAD;
  }
}

std::string defaultStorePath() {
  if (const char* named = std::getenv(storeVariable); named && *named) return named;
  std::filesystem::path dataHome;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
    dataHome = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    dataHome = std::filesystem::path(home) / ".local" / "share";
  } else {
    dataHome = ".";
  }
  return (dataHome / "vestrel" / "registry.db").string();
}

RegistrySession& RegistrySession::instance() {
  // Never destroyed: registry calls from static destructors of other objects still work,
  // and atExit commits what is pending.
  static RegistrySession* session = [] {
    auto* created = new RegistrySession();
    std::atexit(&RegistrySession::atExit);
    return created;
  }();
  return *session;
}

RegistrySession::RegistrySession() : _timer([this] { timerDue(); }) {}

void RegistrySession::atExit() {
  RegistrySession& session = instance();
  session._timer.stop();
  std::lock_guard<std::mutex> lock(session._mutex);
  session._exiting = true;
  session.commitNow(false);
}

LSTATUS RegistrySession::ensureOpen() {
  if (_store) return ERROR_SUCCESS;
  const std::string path = defaultStorePath();
  if (std::getenv(storeVariable) == nullptr || *std::getenv(storeVariable) == 0) {
    std::error_code ignored;  // a failure shows when the store is opened
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  }
  try {
    _store = std::make_unique<RegistryStore>(path);
    return ERROR_SUCCESS;
  } catch (const SqliteError& error) {
    // The registry functions can only return a code; say once what went wrong.
    if (_reportedPaths.insert(path).second) {
      std::cerr << "vestrel registry: cannot open the store " << path << ": " << error.message()
                << "\n";
    }
    return resultOf(error.code(), true);
  }
}

void RegistrySession::afterCall() {
  if (!_store->inTransaction()) return;
  if (_exiting) {
    commitNow(false);
    return;
  }
  _timer.arm(_store->transactionStart() + commitInterval);
}

LSTATUS RegistrySession::failed(const SqliteError& error, bool writes) {
  const int code = error.code() & 0xFF;
  // Waiting for another process is expected; anything else is worth a line for the user.
  if (code != SQLITE_BUSY && code != SQLITE_LOCKED) {
    std::cerr << "vestrel registry store " << _store->path() << ": " << error.message() << "\n";
  }
  _store->noticeRollback(error.message());
  return resultOf(error.code(), writes);
}

LSTATUS RegistrySession::commitNow(bool letOthersIn) {
  if (!_store) return ERROR_SUCCESS;
  try {
    _store->commit(letOthersIn);
    return ERROR_SUCCESS;
  } catch (const SqliteError& error) {
    return resultOf(error.code(), true);
  }
}

void RegistrySession::timerDue() {
  std::lock_guard<std::mutex> lock(_mutex);
  if (!_store || !_store->inTransaction()) return;
  const auto due = _store->transactionStart() + commitInterval;
  if (CommitTimer::Clock::now() < due) {
    _timer.arm(due);
    return;
  }
  commitNow(true);
}

LSTATUS RegistrySession::flush() {
  std::lock_guard<std::mutex> lock(_mutex);
  return commitNow(false);
}

LSTATUS RegistrySession::open(const std::string& path) {
  std::lock_guard<std::mutex> lock(_mutex);
  const LSTATUS committed = commitNow(false);
  _handles.clear();
  _store.reset();
  try {
    _store = std::make_unique<RegistryStore>(path);
  } catch (const SqliteError& error) {
    std::cerr << "vestrel registry: cannot open the store " << path << ": " << error.message()
              << "\n";
    return resultOf(error.code(), true);
  }
  return committed;
}

LSTATUS RegistrySession::close() {
  std::lock_guard<std::mutex> lock(_mutex);
  const LSTATUS committed = commitNow(false);
  _handles.clear();
  _store.reset();
  return committed;
}

LSTATUS flush() { return RegistrySession::instance().flush(); }
LSTATUS openStore(const std::string& path) { return RegistrySession::instance().open(path); }
LSTATUS closeStore() { return RegistrySession::instance().close(); }

}  // namespace platform::registry
