// Opening, committing and closing the store for the whole process.
#include "platform/linux/registry/RegistrySession.h"

#include <cstdlib>
#include <iostream>

#include "platform/linux/registry/StoreLocation.h"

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
  session.closeAtExit();
}

void RegistrySession::closeAtExit() {
  // Closing the last connection folds the journal into the store and removes it. Handles
  // stay valid: a later call opens the same store again.
  commitNow(false);
  _store.reset();
}

LSTATUS RegistrySession::ensureOpen() {
  if (_store) return ERROR_SUCCESS;
  // A store named by the program or the environment is taken as given; the default one
  // is checked.
  const bool named = !_namedPath.empty();
  const char* variable = std::getenv(storeVariable);
  const bool checked = !named && (variable == nullptr || *variable == 0);
  const std::string path = named ? _namedPath : defaultStorePath();
  if (path.empty()) {
    reportOnce(path, "there is no home folder to hold it (HOME is unset and the user has none)");
    return ERROR_PATH_NOT_FOUND;
  }
  if (const auto refused = prepareStoreFile(path, checked)) {
    reportOnce(path, *refused);
    return ERROR_ACCESS_DENIED;
  }
  try {
    _store = std::make_unique<RegistryStore>(path);
    return ERROR_SUCCESS;
  } catch (const SqliteError& error) {
    reportOnce(path, error.message());
    return resultOf(error.code(), true);
  }
}

void RegistrySession::reportOnce(const std::string& path, const std::string& reason) {
  // The registry functions can only return a code; say once what went wrong.
  if (_reportedPaths.insert(path).second) {
    std::cerr << "vestrel registry: cannot open the store " << path << ": " << reason << "\n";
  }
}

void RegistrySession::afterCall() {
  if (_exiting) {
    if (_store) closeAtExit();
    return;
  }
  if (!_store->inTransaction()) return;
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
  _namedPath = path;
  _reportedPaths.erase(path);
  const LSTATUS opened = ensureOpen();
  return opened != ERROR_SUCCESS ? opened : committed;
}

LSTATUS RegistrySession::close() {
  std::lock_guard<std::mutex> lock(_mutex);
  const LSTATUS committed = commitNow(false);
  _handles.clear();
  _store.reset();
  _namedPath.clear();
  return committed;
}

LSTATUS flush() { return RegistrySession::instance().flush(); }
LSTATUS openStore(const std::string& path) { return RegistrySession::instance().open(path); }
LSTATUS closeStore() { return RegistrySession::instance().close(); }

}  // namespace platform::registry
