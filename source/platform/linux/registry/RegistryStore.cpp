// Keys and values in SQLite: schema, default keys, grouped write transactions.
#include "platform/linux/registry/RegistryStore.h"

#include <atomic>
#include <iostream>
#include <thread>

#include "platform/linux/registry.h"
#include "platform/linux/registry/KeyNameFolding.h"

namespace platform::registry {
namespace {

// Kept in the file's user_version: openSchema builds a fresh store at 0, migrates a version 1
// store, and refuses any number above this one.
constexpr int schemaVersion = 2;
// How long a transaction waits for another process's write lock before giving up.
constexpr auto busyTimeout = std::chrono::seconds(10);
// The pause after a timed commit that lets a waiting process take the write lock.
constexpr auto handOverPause = std::chrono::milliseconds(2);
// Key ids below this are the roots.
constexpr KeyId firstKeyId = 100;
// Beyond this many remembered children the lookup cache starts afresh.
constexpr std::size_t maxRememberedChildren = 1 << 18;

// Indexed by predefined index; a null entry has no root. rootKeyId gives index + 1 as the id, so
// the roots get ids 1, 2, 3, 4 and 6, all below firstKeyId.
constexpr const char* rootNames[] = {"HKEY_CLASSES_ROOT",
                                     "HKEY_CURRENT_USER",
                                     "HKEY_LOCAL_MACHINE",
                                     "HKEY_USERS",
                                     nullptr,
                                     "HKEY_CURRENT_CONFIG",
                                     nullptr};

// Retries every millisecond: a waiting process then finds the lock free in the moment
// between two transactions of another one.
int retryWhileBusy(void*, int attempts) {
  // SQLite passes how many times the handler has already run for this lock; 0 ends the wait and
  // the statement fails with SQLITE_BUSY. Example: at attempts 9999 the 9999 ms are under 10 s and
  // it sleeps again; at 10000 it gives up.
  const auto pause = std::chrono::milliseconds(1);
  if (attempts * pause >= busyTimeout) return 0;
  std::this_thread::sleep_for(pause);
  return 1;
}

// The lookup cache's key for a child of parent.
std::string childKey(KeyId parent, const std::string& folded) {
  // A fixed-size prefix of sizeof parent raw bytes, then the folded name. findChild depends on
  // that fixed length when it strips the prefix with substr(sizeof parent).
  std::string key(reinterpret_cast<const char*>(&parent), sizeof parent);
  return key += folded;
}

// Example: at the Unix epoch the nanosecond count is 0, giving 116444736000000000, which is
// 11644473600 s in 100 ns units.
std::int64_t fileTimeNow() {
  // FILETIME counts 100 ns from 1601; the Unix epoch is 11644473600 s later.
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count() / 100 +
         116444736000000000LL;
}

// SQLite counts and lengths are 64-bit; any above the DWORD range saturate at 0xFFFFFFFF instead
// of wrapping.
DWORD clampToDword(std::int64_t value) {
  return value > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<DWORD>(value);
}

// Runs a statement that returns no rows.
void step(SqliteStatement& statement) {
  // One next() runs the statement; any rows it yields are ignored.
  SqliteRun run = statement.run();
  run.next();
}

}  // namespace

// Returns 0 for an index past the table or a null entry. Example: index 4 gives 0 and index 5
// gives 6.
KeyId rootKeyId(unsigned predefinedIndex) {
  if (predefinedIndex >= std::size(rootNames) || rootNames[predefinedIndex] == nullptr) return 0;
  return static_cast<KeyId>(predefinedIndex) + 1;
}

// Roots get ids from rootKeyId, which are at most 7. Created keys take ids from next_key, which
// starts at firstKeyId.
bool isRootKey(KeyId key) { return key < firstKeyId; }

void NameList::clear() {
  _names.clear();
  _ends.clear();
}

// Names are packed into one string, and each entry of _ends records where a name stops.
void NameList::add(std::string_view name) {
  _names.append(name);
  _ends.push_back(_names.size());
}

std::string_view NameList::operator[](std::size_t index) const {
  // index must be below the number of names added. Example: with ends {3, 7}, index 1 spans
  // offsets 3 to 7, a name 4 bytes long.
  const std::size_t begin = index == 0 ? 0 : _ends[index - 1];
  return std::string_view(_names).substr(begin, _ends[index] - begin);
}

std::uint64_t nextCounter() {
  // Shared by every generation, change counter and transaction serial in the process. It starts at
  // 1 and only grows, so it never returns 0 and two calls never return the same value.
  static std::atomic<std::uint64_t> counter{1};
  return counter.fetch_add(1, std::memory_order_relaxed);
}

void ChangeCounters::changed(KeyId key) {
  // Past this many keys remembered, saying that all changed costs one re-read per list.
  constexpr std::size_t maxRemembered = 1 << 16;
  // The map is capped at 65536 entries; beyond that a single base bump replaces per-key tracking.
  if (_changed.size() >= maxRemembered) {
    all();
    return;
  }
  _changed[key] = nextCounter();
}

void ChangeCounters::all() {
  // A new base newer than every recorded key counter, and the per-key entries are dropped. Every
  // cached list then reads as stale once.
  _base = nextCounter();
  _changed.clear();
}

RegistryStore::RegistryStore(const std::string& path) : _path(path) {
  // NOMUTEX: the connection is only used under RegistrySession's lock.
  const int opened =
      sqlite3_open_v2(path.c_str(), _db.put(),
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  check(_db.get(), opened);
  // Installed before the first statement, so even the opening BEGIN IMMEDIATE waits out another
  // process.
  sqlite3_busy_handler(_db.get(), retryWhileBusy, nullptr);
  execute(_db.get(), "PRAGMA journal_mode=WAL");
  // With WAL, NORMAL never corrupts the store; a crash of the machine may lose the last
  // commits, as the system's lazy flush would.
  execute(_db.get(), "PRAGMA synchronous=NORMAL");
  // Lookups wander over the whole file: map it rather than read pages one call at a time.
  execute(_db.get(), "PRAGMA mmap_size=1073741824");

  // One transaction, so that two processes creating the same new store do it once.
  execute(_db.get(), "BEGIN IMMEDIATE");
  // openSchema, prepareStatements and addDefaultKeys all run inside the BEGIN IMMEDIATE above. A
  // second process creating the same store waits, then sees user_version already set.
  try {
    const std::int64_t version = openSchema();
    prepareStatements();
    // Default keys are added only when openSchema found user_version 0, that is, for a new file.
    if (version == 0) addDefaultKeys();
    execute(_db.get(), "COMMIT");
  } catch (...) {
    // The ROLLBACK's own result is ignored; the original exception carries the cause.
    sqlite3_exec(_db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  // addDefaultKeys marked a write transaction, but the COMMIT above was issued directly rather
  // than through commit(). The in-memory state it left is reset here by hand.
  _transaction = Transaction::NONE;
  _touched.clear();
  _children.clear();
}

RegistryStore::~RegistryStore() {
  try {
    // Writes still pending when the store object goes away are committed here.
    commit();
  } catch (const SqliteError&) {
    // commit has said on standard error what is lost.
  }
}

std::int64_t RegistryStore::openSchema() {
  sqlite3* db = _db.get();
  SqliteStatement versionQuery(db, "PRAGMA user_version");
  std::int64_t version = 0;
  {
    SqliteRun run = versionQuery.run();
    // A new, empty file reports user_version 0.
    if (run.next()) version = run.integer(0);
  }
  if (version > schemaVersion) {
    // SQLITE_NOTADB maps through resultOf to ERROR_BADDB.
    throw SqliteError(SQLITE_NOTADB,
                      "the store was made by a newer version (" + std::to_string(version) + ")");
  }
  // user_version is not set on this path; addDefaultKeys sets it last, inside the same
  // transaction.
  if (version == 0) {
    execute(db,
            "CREATE TABLE meta(name TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID;"
            // A key is found by its parent and folded name; its id names it everywhere
            // else and is never reused, so a handle to a deleted key stays dead.
            "CREATE TABLE keys(parent INTEGER NOT NULL, folded TEXT NOT NULL,"
            " name TEXT NOT NULL, id INTEGER NOT NULL, written INTEGER NOT NULL,"
            " PRIMARY KEY(parent, folded)) WITHOUT ROWID;"
            "CREATE UNIQUE INDEX keys_by_id ON keys(id);");
    createValuesTable(db);
  } else if (version == 1) {
    // Version 1 kept the values in a table without row ids, data inline: every step
    // through its index copied the overflow pages of a big value.
    execute(db, "ALTER TABLE vals RENAME TO vals_v1;");
    createValuesTable(db);
    execute(db,
            "INSERT INTO vals(seq, key, folded, name, type, data)"
            " SELECT seq, key, folded, name, type, data FROM vals_v1;"
            "DROP TABLE vals_v1;");
    execute(db, ("PRAGMA user_version=" + std::to_string(schemaVersion)).c_str());
  }
  // Returns the version found before any migration, so the constructor can tell a new store (0)
  // from an existing one.
  return version;
}

void RegistryStore::createValuesTable(sqlite3* db) {
  // seq, the row id, orders the values by their first writing; the data stays in the
  // table's rows, out of the index that finds a value by key and name.
  execute(db,
          "CREATE TABLE vals(seq INTEGER PRIMARY KEY, key INTEGER NOT NULL,"
          " folded TEXT NOT NULL, name TEXT NOT NULL, type INTEGER NOT NULL,"
          " data BLOB NOT NULL);"
          "CREATE UNIQUE INDEX vals_by_name ON vals(key, folded);");
}

void RegistryStore::prepareStatements() {
  sqlite3* db = _db.get();
  _begin.emplace(db, "BEGIN");
  _beginImmediate.emplace(db, "BEGIN IMMEDIATE");
  _commit.emplace(db, "COMMIT");
  _rollback.emplace(db, "ROLLBACK");
  _savepoint.emplace(db, "SAVEPOINT change");
  _release.emplace(db, "RELEASE change");
  _rollbackTo.emplace(db, "ROLLBACK TO change");
  _readCounter.emplace(db, "SELECT value FROM meta WHERE name = ?1");
  _writeCounter.emplace(db, "INSERT OR REPLACE INTO meta(name, value) VALUES(?1, ?2)");
  _dataVersionQuery.emplace(db, "PRAGMA data_version");
  // Lookups go by (parent, folded), the keys table's primary key, so names that differ only in
  // case find the same key.
  _findChild.emplace(db, "SELECT id FROM keys WHERE parent = ?1 AND folded = ?2");
  _keyExists.emplace(db, "SELECT 1 FROM keys WHERE id = ?1");
  _keyLocation.emplace(db, "SELECT parent, folded FROM keys WHERE id = ?1");
  _hasChildren.emplace(db, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
  _insertKey.emplace(
      db, "INSERT INTO keys(parent, folded, name, id, written) VALUES(?1, ?2, ?3, ?4, ?5)");
  _deleteKeyRow.emplace(db, "DELETE FROM keys WHERE parent = ?1 AND folded = ?2");
  _deleteKeyValues.emplace(db, "DELETE FROM vals WHERE key = ?1");
  _touchKey.emplace(db, "UPDATE keys SET written = ?2 WHERE id = ?1");
  // Subkeys are listed in folded-name order. That order is why changing foldName would reorder
  // existing stores.
  _listChildren.emplace(db, "SELECT name FROM keys WHERE parent = ?1 ORDER BY folded");
  // CAST AS BLOB makes length count bytes, not characters. coalesce yields 0 when the key has no
  // children.
  _childInfo.emplace(db,
                     "SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0) "
                     "FROM keys WHERE parent = ?1");
  _written.emplace(db, "SELECT written FROM keys WHERE id = ?1");
  _readValue.emplace(db, "SELECT type, data FROM vals WHERE key = ?1 AND folded = ?2");
  // On a rewrite only type and data change. The row keeps its first seq and its first spelling of
  // the name, so it keeps its place in enumeration.
  _writeValue.emplace(db,
                      "INSERT INTO vals(key, folded, name, seq, type, data) "
                      "VALUES(?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(key, folded) "
                      "DO UPDATE SET type = excluded.type, data = excluded.data");
  _deleteValue.emplace(db, "DELETE FROM vals WHERE key = ?1 AND folded = ?2");
  _listValues.emplace(db, "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY seq");
  _valueInfo.emplace(db,
                     "SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0), "
                     "coalesce(max(length(data)), 0) FROM vals WHERE key = ?1");
  // The LEFT JOIN gives one row per (subkey, value) pair and one row with null value columns for a
  // subkey that has no values. Ordering by k.folded keeps each subkey's rows together.
  _subkeySet.emplace(db,
                     "SELECT k.id, k.name, EXISTS(SELECT 1 FROM keys c WHERE c.parent = k.id),"
                     " v.name, v.type, v.data FROM keys k LEFT JOIN vals v ON v.key = k.id"
                     " WHERE k.parent = ?1 ORDER BY k.folded, v.seq");
}

void RegistryStore::addDefaultKeys() {
  // Joins the schema's transaction.
  _transaction = Transaction::WRITE;
  _now = fileTimeNow();
  for (unsigned index = 0; index < std::size(rootNames); ++index) {
    // Roots are stored with parent 0.
    if (rootNames[index]) insertKey(0, rootNames[index], rootKeyId(index));
  }
  _nextKeyId = firstKeyId;
  _nextSequence = 1;
  // The keys a Windows user profile has for this program.
  const auto createPath = [this](KeyId key, std::initializer_list<const char*> names) {
    // Each name is created below the key made just before it, and the final key is returned.
    for (const char* name : names) key = createChild(key, name);
    return key;
  };
  const KeyId zoneMap = createPath(
      rootKeyId(1),
      {"Software", "Microsoft", "Windows", "CurrentVersion", "Internet Settings", "ZoneMap"});
  createPath(zoneMap, {"Domains"});
  createPath(zoneMap, {"Ranges"});
  const KeyId tcpip =
      createPath(rootKeyId(2), {"SYSTEM", "CurrentControlSet", "Services", "Tcpip", "Parameters"});
  // A Windows machine's value, so that the store exports as one; the path mapping leads
  // it to /etc, where it finds "hosts" for "HOSTS".
  const char hostsFolder[] = "%SystemRoot%\\System32\\drivers\\etc";
  // sizeof includes the terminating zero, so the zero is stored as part of the data.
  writeValue(tcpip, "DataBasePath", REG_EXPAND_SZ,
             std::string_view(hostsFolder, sizeof hostsFolder));
  // The counters are written here because commit() does not run for this transaction.
  setCounter("next_key", _nextKeyId);
  setCounter("next_sequence", _nextSequence);
  execute(_db.get(), ("PRAGMA user_version=" + std::to_string(schemaVersion)).c_str());
}

std::int64_t RegistryStore::counter(const char* name) {
  SqliteRun run = _readCounter->run();
  run.bindText(1, name);
  // A store without its counter row cannot hand out ids; SQLITE_CORRUPT maps to ERROR_BADDB.
  if (!run.next()) {
    throw SqliteError(SQLITE_CORRUPT, std::string("the counter ") + name + " is missing");
  }
  return run.integer(0);
}

void RegistryStore::setCounter(const char* name, std::int64_t value) {
  SqliteRun run = _writeCounter->run();
  run.bindText(1, name).bind(2, value);
  run.next();
}

void RegistryStore::begin(SqliteStatement& statement, Transaction kind) {
  step(statement);
  // The transaction is marked open before the queries below, so a failure in them can roll it
  // back.
  _transaction = kind;
  try {
    noticeOtherProcesses();
    if (kind == Transaction::WRITE) {
      // A write transaction reloads next_key and next_sequence, because another process may have
      // committed since.
      _nextKeyId = counter("next_key");
      _nextSequence = counter("next_sequence");
    }
  } catch (...) {
    _transaction = Transaction::NONE;
    step(*_rollback);
    throw;
  }
  // A new serial for every transaction. A key existence cached by stillExists in an earlier
  // transaction therefore never matches.
  _transactionSerial = nextCounter();
  _transactionStart = std::chrono::steady_clock::now();
  _now = fileTimeNow();
}

void RegistryStore::beginRead() {
  // An open write transaction also serves reads, so nothing is begun then.
  if (_transaction == Transaction::NONE) begin(*_begin, Transaction::READ);
}

void RegistryStore::beginWrite() {
  if (_transaction == Transaction::WRITE) return;
  // A read transaction's snapshot may be older than the last commit: it ends first.
  commit();
  const auto now = std::chrono::steady_clock::now();
  // After a timed commit, waits out handOverPause before taking the lock again.
  if (now < _nextBeginNotBefore) std::this_thread::sleep_for(_nextBeginNotBefore - now);
  begin(*_beginImmediate, Transaction::WRITE);
}

void RegistryStore::commit(bool letOthersIn) {
  if (_transaction == Transaction::NONE) return;
  if (_transaction == Transaction::READ) {
    step(*_commit);
    _transaction = Transaction::NONE;
    return;
  }
  try {
    // The counters are saved inside the transaction, so new key ids and sequence numbers are
    // committed together with the rows that use them.
    setCounter("next_key", _nextKeyId);
    setCounter("next_sequence", _nextSequence);
    step(*_commit);
  } catch (const SqliteError& e) {
    // Autocommit off means the transaction is still open after the failure and must be rolled back
    // before the state is reset.
    if (!sqlite3_get_autocommit(_db.get())) {
      try {
        step(*_rollback);
      } catch (const SqliteError&) {
        // The rollback's own failure adds nothing to the commit's.
      }
    }
    transactionLost(e.message());
    throw;
  }
  _transaction = Transaction::NONE;
  _touched.clear();
  // Only timer commits pass true; flush and exit commits begin again without a pause.
  if (letOthersIn) _nextBeginNotBefore = std::chrono::steady_clock::now() + handOverPause;
}

void RegistryStore::noticeRollback(const std::string& reason) {
  // SQLite can roll a transaction back by itself on some errors. Autocommit mode while
  // _transaction is still set shows that has happened.
  if (_transaction != Transaction::NONE && sqlite3_get_autocommit(_db.get())) {
    transactionLost(reason);
  }
}

void RegistryStore::transactionLost(const std::string& reason) {
  const bool wrote = _transaction == Transaction::WRITE;
  _transaction = Transaction::NONE;
  _touched.clear();
  // Rolled-back inserts may sit in _children and in the generations, so every cache is
  // invalidated.
  _children.clear();
  _keysGeneration = nextCounter();
  _childrenChanges.all();
  _valuesChanges.all();
  if (wrote) {
    std::cerr << "vestrel registry store " << _path
              << ": the writes of the last fraction of a second are lost: " << reason << "\n";
  }
}

void RegistryStore::noticeOtherProcesses() {
  SqliteRun run = _dataVersionQuery->run();
  if (!run.next()) return;
  const std::int64_t version = run.integer(0);
  if (version == _dataVersion) return;
  // -1 marks that no version has been seen yet, so the first reading invalidates nothing.
  if (_dataVersion != -1) {
    _keysGeneration = nextCounter();
    _childrenChanges.all();
    _valuesChanges.all();
    _children.clear();
  }
  _dataVersion = version;
}

std::optional<KeyId> RegistryStore::findChild(KeyId parent, std::string_view name) {
  beginRead();
  std::string key = childKey(parent, foldName(name));
  // A hit needs no query. Misses are not cached, so a key made later by another process is still
  // found.
  if (const auto known = _children.find(key); known != _children.end()) return known->second;
  SqliteRun run = _findChild->run();
  // The prefix is stripped with substr to recover the folded name.
  run.bind(1, parent).bindText(2, std::string_view(key).substr(sizeof parent));
  if (!run.next()) return std::nullopt;
  const KeyId child = run.integer(0);
  // The cache is cleared whole once it holds 262144 entries, not trimmed.
  if (_children.size() >= maxRememberedChildren) _children.clear();
  _children.emplace(std::move(key), child);
  return child;
}

bool RegistryStore::exists(KeyId key) {
  beginRead();
  SqliteRun run = _keyExists->run();
  run.bind(1, key);
  return run.next();
}

bool RegistryStore::hasChildren(KeyId key) {
  beginRead();
  SqliteRun run = _hasChildren->run();
  run.bind(1, key);
  return run.next();
}

void RegistryStore::listChildren(KeyId key, NameList& names) {
  beginRead();
  names.clear();
  SqliteRun run = _listChildren->run();
  run.bind(1, key);
  while (run.next()) names.add(run.bytes(0));
}

KeyInfo RegistryStore::info(KeyId key, bool withSubkeys, bool withValues) {
  beginRead();
  KeyInfo info;
  if (withSubkeys) {
    SqliteRun run = _childInfo->run();
    run.bind(1, key);
    if (run.next()) {
      // The aggregate always returns one row; KeyInfo fields not asked for keep their defaults.
      info.subkeys = clampToDword(run.integer(0));
      info.maxSubkeyLength = clampToDword(run.integer(1));
    }
  }
  if (withValues) {
    SqliteRun run = _valueInfo->run();
    run.bind(1, key);
    if (run.next()) {
      info.values = clampToDword(run.integer(0));
      info.maxValueNameLength = clampToDword(run.integer(1));
      info.maxValueLength = clampToDword(run.integer(2));
    }
  }
  SqliteRun run = _written->run();
  run.bind(1, key);
  if (run.next()) info.lastWrite = run.integer(0);
  return info;
}

bool RegistryStore::readValue(KeyId key, std::string_view name, StoredValue& value) {
  beginRead();
  // Names are matched folded, so "Path" and "PATH" read the same value.
  const std::string folded = foldName(name);
  SqliteRun run = _readValue->run();
  run.bind(1, key).bindText(2, folded);
  if (!run.next()) return false;
  value.type = static_cast<DWORD>(run.integer(0));
  value.data.assign(run.bytes(1));
  return true;
}

void RegistryStore::listValues(KeyId key, std::vector<StoredValue>& values) {
  beginRead();
  values.clear();
  SqliteRun run = _listValues->run();
  run.bind(1, key);
  while (run.next()) {
    values.push_back(StoredValue{std::string(run.bytes(0)), static_cast<DWORD>(run.integer(1)),
                                 std::string(run.bytes(2))});
  }
}

void RegistryStore::readSubkeySet(KeyId key, SubkeySet& set) {
  beginRead();
  set.subkeys.clear();
  set.values.clear();
  SqliteRun run = _subkeySet->run();
  run.bind(1, key);
  KeyId last = 0;
  while (run.next()) {
    // A new subkey starts whenever the id differs from the previous row's. The empty check also
    // covers a first id equal to last's initial 0.
    if (const KeyId id = run.integer(0); set.subkeys.empty() || id != last) {
      // The subkey's range of values starts at the current count of values. A subkey without
      // values therefore gets an empty range.
      set.subkeys.push_back(SubkeySet::Subkey{std::string(run.bytes(1)), run.integer(2) != 0,
                                              set.values.size()});
      last = id;
    }
    if (run.isNull(3)) continue;
    set.values.push_back(SubkeySet::Value{std::string(run.bytes(3)),
                                          static_cast<DWORD>(run.integer(4)),
                                          std::string(run.bytes(5))});
    // Moves the subkey's end past each value it adds. Example: A with two values gives the range 0
    // to 2; a following B with none gives 2 to 2.
    set.subkeys.back().valuesEnd = set.values.size();
  }
}

// Does not begin a transaction itself; createChild and addDefaultKeys call it inside a write. The
// new key goes into _touched, so touch will not rewrite its written time.
KeyId RegistryStore::insertKey(KeyId parent, std::string_view name, KeyId id) {
  const std::string folded = foldName(name);
  SqliteRun run = _insertKey->run();
  run.bind(1, parent).bindText(2, folded).bindText(3, name).bind(4, id).bind(5, _now);
  run.next();
  if (_children.size() >= maxRememberedChildren) _children.clear();
  _children[childKey(parent, folded)] = id;
  _childrenChanges.changed(parent);
  _touched.insert(id);
  return id;
}

KeyId RegistryStore::createChild(KeyId parent, std::string_view name) {
  beginWrite();
  // The id comes from the in-memory counter, which commit saves as next_key.
  const KeyId id = insertKey(parent, name, _nextKeyId);
  ++_nextKeyId;
  // Creating a child updates the parent's last-write time.
  touch(parent);
  return id;
}

void RegistryStore::deleteKey(KeyId key) {
  beginWrite();
  KeyId parent = 0;
  std::string folded;
  {
    SqliteRun run = _keyLocation->run();
    run.bind(1, key);
    // A key already gone is deleted silently.
    if (!run.next()) return;
    parent = run.integer(0);
    folded.assign(run.bytes(1));
  }
  // Values and key go together or not at all.
  step(*_savepoint);
  try {
    {
      SqliteRun run = _deleteKeyValues->run();
      run.bind(1, key);
      run.next();
    }
    SqliteRun run = _deleteKeyRow->run();
    run.bind(1, parent).bindText(2, folded);
    run.next();
  } catch (...) {
    if (!sqlite3_get_autocommit(_db.get())) {
      // The savepoint is rolled back only while a transaction still exists; the release afterwards
      // ends it.
      step(*_rollbackTo);
      step(*_release);
    }
    throw;
  }
  step(*_release);
  _children.erase(childKey(parent, folded));
  // The keys generation changes, so stillExists looks up again every handle seen since the last
  // change.
  _keysGeneration = nextCounter();
  _childrenChanges.changed(parent);
  _valuesChanges.changed(key);
  _touched.erase(key);
  touch(parent);
}

void RegistryStore::writeValue(KeyId key, std::string_view name, DWORD type,
                               std::string_view data) {
  beginWrite();
  const std::string folded = foldName(name);
  {
    SqliteRun run = _writeValue->run();
    // A sequence number is used up even when the value already exists and its seq is kept.
    run.bind(1, key).bindText(2, folded).bindText(3, name).bind(4, _nextSequence++);
    run.bind(5, type).bindBlob(6, data);
    run.next();
  }
  _valuesChanges.changed(key);
  touch(key);
}

bool RegistryStore::deleteValue(KeyId key, std::string_view name) {
  beginWrite();
  const std::string folded = foldName(name);
  {
    SqliteRun run = _deleteValue->run();
    run.bind(1, key).bindText(2, folded);
    run.next();
  }
  // No row matched the name, so nothing changed and the caller reports the value as missing.
  if (sqlite3_changes(_db.get()) == 0) return false;
  _valuesChanges.changed(key);
  touch(key);
  return true;
}

void RegistryStore::touch(KeyId key) {
  // Updates each key at most once per transaction. _now is fixed when the transaction begins, so
  // all writes in it share one time.
  if (!_touched.insert(key).second) return;
  SqliteRun run = _touchKey->run();
  run.bind(1, key).bind(2, _now);
  run.next();
}

}  // namespace platform::registry
