// The registry's keys and values in one SQLite file, with writes grouped into transactions.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/linux/registry.h"
#include "platform/linux/registry/Sqlite.h"
#include "platform/linux/types.h"

namespace platform::registry {

using KeyId = std::int64_t;

// The stored key of a predefined root handle (its number 0 to 6), or 0 for the roots the
// store does not hold (performance data, dynamic data).
KeyId rootKeyId(unsigned predefinedIndex);
// Whether key is one of the roots, which cannot be deleted.
bool isRootKey(KeyId key);

struct StoredValue {
  std::string name;
  DWORD type = 0;
  std::string data;
};

// Names held in one buffer, in the order added.
class NameList {
 public:
  void clear();
  void add(std::string_view name);
  std::size_t size() const { return _ends.size(); }
  std::string_view operator[](std::size_t index) const;

 private:
  std::string _names;
  std::vector<std::size_t> _ends;
};

struct KeyInfo {
  DWORD subkeys = 0;
  DWORD maxSubkeyLength = 0;
  DWORD values = 0;
  DWORD maxValueNameLength = 0;
  DWORD maxValueLength = 0;
  std::int64_t lastWrite = 0;  // FILETIME units
};

// Not thread-safe: one caller at a time (RegistrySession serialises them). Every
// operation throws SqliteError when the database fails.
//
// Operations run in transactions that stay open between calls, and that the owner ends
// within a fraction of a second: a read joins the open transaction or begins a read
// transaction (one snapshot, without SQLite's locking per statement); a write joins the
// open write transaction or ends a read one and begins a write transaction, which takes
// the store's write lock. Other processes see the writes after the commit, and this one
// sees theirs from its next transaction on; this connection sees its own at once.
// A number never handed out before in this process: the change counters and transaction
// serials of every store opened here stay apart, so that a handle kept while the store is
// closed and opened again never takes what it read from the old one for current.
std::uint64_t nextCounter();

// When each key last changed, as a counter that only grows; keys not named changed at
// the base, which moves past everything at once when all may have changed.
class ChangeCounters {
 public:
  std::uint64_t of(KeyId key) const {
    const auto found = _changed.find(key);
    return found == _changed.end() ? _base : found->second;
  }
  void changed(KeyId key);
  void all();

 private:
  std::uint64_t _base = nextCounter();
  std::unordered_map<KeyId, std::uint64_t> _changed;
};

class RegistryStore {
 public:
  // Opens the store at path, creating it with the system's default keys if it is new.
  explicit RegistryStore(const std::string& path);
  // Commits what is pending; a failure is reported on standard error.
  ~RegistryStore();
  RegistryStore(const RegistryStore&) = delete;
  RegistryStore& operator=(const RegistryStore&) = delete;

  const std::string& path() const { return _path; }

  std::optional<KeyId> findChild(KeyId parent, std::string_view name);
  bool exists(KeyId key);
  bool hasChildren(KeyId key);
  // Subkey names in case-insensitive order.
  void listChildren(KeyId key, NameList& names);
  KeyInfo info(KeyId key, bool withSubkeys, bool withValues);
  // False when there is no such value. name, in the result, is left empty.
  bool readValue(KeyId key, std::string_view name, StoredValue& value);
  // Values in the order they were first written.
  void listValues(KeyId key, std::vector<StoredValue>& values);
  // The subkeys with their values, as listChildren and listValues give them, in one
  // statement.
  void readSubkeySet(KeyId key, SubkeySet& set);

  KeyId createChild(KeyId parent, std::string_view name);
  // Deletes the key and its values; the caller has made sure it has no subkeys.
  void deleteKey(KeyId key);
  // Replaces the type and data of an existing value, which keeps its place and name.
  void writeValue(KeyId key, std::string_view name, DWORD type, std::string_view data);
  bool deleteValue(KeyId key, std::string_view name);

  // Joins the open transaction or begins a read transaction now, so that the change
  // counters below account for what other processes committed before it.
  void beginRead();
  // Begins a write transaction now, if none is open: a write that first checks what it
  // changes then sees what no other process can change before the commit.
  void beginWrite();
  bool inTransaction() const { return _transaction != Transaction::NONE; }
  // When the open transaction began.
  std::chrono::steady_clock::time_point transactionStart() const { return _transactionStart; }
  // Counts transactions; what the current one has seen, no other process changes before
  // it ends.
  std::uint64_t transactionSerial() const { return _transactionSerial; }
  // Commits the open transaction, if any. With letOthersIn the next write transaction
  // waits a moment, so that a process waiting for the write lock gets it between two of
  // ours.
  void commit(bool letOthersIn = false);
  // After a failed call: SQLite rolls the open transaction back by itself after some
  // failures (disk full, I/O error); then forget it and say that its writes are lost.
  void noticeRollback(const std::string& reason);

  // Change counters for the callers' caches, which move when something changes here or,
  // as seen when a transaction begins, in another process: keysGeneration when a key is
  // deleted; the other two when the subkeys, or the values, of that one key change. A
  // change to one key leaves the lists read of every other key valid, so that enumerating
  // one key while writing elsewhere reads each list once.
  std::uint64_t keysGeneration() const { return _keysGeneration; }
  std::uint64_t childrenGeneration(KeyId key) const { return _childrenChanges.of(key); }
  std::uint64_t valuesGeneration(KeyId key) const { return _valuesChanges.of(key); }

 private:
  // The schema's version before opening (0: the store is new, and now has its tables).
  std::int64_t openSchema();
  static void createValuesTable(sqlite3* db);
  void prepareStatements();
  void addDefaultKeys();
  enum class Transaction { NONE, READ, WRITE };

  KeyId insertKey(KeyId parent, std::string_view name, KeyId id);
  // Runs statement (a BEGIN) and sets the transaction up; rolls back if that fails.
  void begin(SqliteStatement& statement, Transaction kind);
  // Starts the transaction's snapshot and forgets what other processes may have changed.
  void noticeOtherProcesses();
  void touch(KeyId key);
  void transactionLost(const std::string& reason);
  std::int64_t counter(const char* name);
  void setCounter(const char* name, std::int64_t value);

  std::string _path;
  SqliteConnection _db;
  Transaction _transaction = Transaction::NONE;
  std::chrono::steady_clock::time_point _transactionStart;
  std::chrono::steady_clock::time_point _nextBeginNotBefore;
  std::uint64_t _transactionSerial = nextCounter();
  std::uint64_t _keysGeneration = nextCounter();
  ChangeCounters _childrenChanges;
  ChangeCounters _valuesChanges;
  std::int64_t _dataVersion = -1;
  KeyId _nextKeyId = 0;
  std::int64_t _nextSequence = 0;
  std::int64_t _now = 0;  // the transaction's write time
  std::unordered_set<KeyId> _touched;
  // Keys found by parent and folded name; valid while no other process changes keys.
  std::unordered_map<std::string, KeyId> _children;

  std::optional<SqliteStatement> _begin, _beginImmediate, _commit, _rollback, _savepoint, _release,
      _rollbackTo;
  std::optional<SqliteStatement> _readCounter, _writeCounter, _dataVersionQuery;
  std::optional<SqliteStatement> _findChild, _keyExists, _keyLocation, _hasChildren, _insertKey;
  std::optional<SqliteStatement> _deleteKeyRow, _deleteKeyValues, _touchKey, _listChildren;
  std::optional<SqliteStatement> _childInfo, _written, _readValue, _writeValue, _deleteValue;
  std::optional<SqliteStatement> _listValues, _valueInfo, _subkeySet;
};

}  // namespace platform::registry
