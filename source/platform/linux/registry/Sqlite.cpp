// Prepared statements and runs over the SQLite C interface.
#include "platform/linux/registry/Sqlite.h"

#include <limits>

namespace platform::registry {

// Throws with the connection's latest message when a connection is given; with no connection it
// falls back to SQLite's generic text for the code.
void check(sqlite3* db, int result) {
  if (result != SQLITE_OK)
    throw SqliteError(result, db ? sqlite3_errmsg(db) : sqlite3_errstr(result));
}

void execute(sqlite3* db, const char* sql) {
  // No callback is passed, so any rows the SQL returns are dropped; only the overall result is
  // checked.
  check(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr));
}

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql) {
  // A length of -1 makes SQLite read sql up to its terminating NUL; PERSISTENT tells it the
  // statement will be kept and reused.
  check(db, sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, _statement.put(), nullptr));
}

// Holds the raw statement without owning it, so the SqliteStatement must outlive the run.
SqliteRun::SqliteRun(SqliteStatement& statement) : _statement(statement._statement.get()) {}

SqliteRun::~SqliteRun() {
  // Resetting ends the statement's read; clearing bindings drops pointers to text and blobs that
  // SQLITE_STATIC left uncopied.
  sqlite3_reset(_statement);
  sqlite3_clear_bindings(_statement);
}

SqliteRun& SqliteRun::bind(int index, std::int64_t value) {
  check(sqlite3_db_handle(_statement), sqlite3_bind_int64(_statement, index, value));
  return *this;
}

namespace {
// SQLite takes lengths as int; it refuses lengths above its own limit itself.
int lengthOf(std::string_view bytes) {
  // A 3 GiB buffer exceeds INT_MAX (2147483647), so it throws here instead of being cut short by
  // the cast below.
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    throw SqliteError(SQLITE_TOOBIG, sqlite3_errstr(SQLITE_TOOBIG));
  }
  return static_cast<int>(bytes.size());
}
}  // namespace

SqliteRun& SqliteRun::bindText(int index, std::string_view text) {
  check(sqlite3_db_handle(_statement),
        sqlite3_bind_text(_statement, index, text.data(), lengthOf(text), SQLITE_STATIC));
  return *this;
}

SqliteRun& SqliteRun::bindBlob(int index, std::string_view bytes) {
  // A zero-length blob must stay a blob, not NULL, so it gets a valid pointer.
  check(sqlite3_db_handle(_statement),
        sqlite3_bind_blob(_statement, index, bytes.empty() ? "" : bytes.data(), lengthOf(bytes),
                          SQLITE_STATIC));
  return *this;
}

bool SqliteRun::next() {
  const int result = sqlite3_step(_statement);
  if (result == SQLITE_ROW) return true;
  if (result == SQLITE_DONE) return false;
  // Any other code, such as SQLITE_BUSY, becomes an exception carrying the connection's message.
  sqlite3* db = sqlite3_db_handle(_statement);
  throw SqliteError(result, sqlite3_errmsg(db));
}

std::int64_t SqliteRun::integer(int column) const {
  return sqlite3_column_int64(_statement, column);
}

bool SqliteRun::isNull(int column) const {
  return sqlite3_column_type(_statement, column) == SQLITE_NULL;
}

std::string_view SqliteRun::bytes(int column) const {
  // The blob pointer is taken before its size, the order SQLite expects; a NULL or empty column
  // gives a null pointer and so an empty view.
  const void* data = sqlite3_column_blob(_statement, column);
  const int size = sqlite3_column_bytes(_statement, column);
  return data ? std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(size))
              : std::string_view();
}

}  // namespace platform::registry
