// The SQLite connection and prepared statements the registry store is built on.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/UniqueHandle.h"

namespace platform::registry {

struct SqliteConnectionPolicy {
  using Handle = sqlite3*;
  static Handle invalid() noexcept { return nullptr; }
  static void close(Handle db) noexcept { sqlite3_close_v2(db); }
};
using SqliteConnection = UniqueHandle<SqliteConnectionPolicy>;

struct SqliteStatementPolicy {
  using Handle = sqlite3_stmt*;
  static Handle invalid() noexcept { return nullptr; }
  static void close(Handle statement) noexcept { sqlite3_finalize(statement); }
};

// A failed SQLite call: its result code and the connection's message.
class SqliteError {
 public:
  SqliteError(int code, std::string message) : _code(code), _message(std::move(message)) {}
  int code() const { return _code; }
  const std::string& message() const { return _message; }

 private:
  int _code;
  std::string _message;
};

// Throws SqliteError unless result is SQLITE_OK.
void check(sqlite3* db, int result);
// Runs statements that return no rows. Throws SqliteError.
void execute(sqlite3* db, const char* sql);

class SqliteStatement;

// One run of a prepared statement: bind, then step through the rows. The statement is
// reset when the run ends, so it never holds a read snapshot between calls. Text and
// blobs are bound without a copy and must outlive the run.
class SqliteRun {
 public:
  explicit SqliteRun(SqliteStatement& statement);
  ~SqliteRun();
  SqliteRun(const SqliteRun&) = delete;
  SqliteRun& operator=(const SqliteRun&) = delete;

  SqliteRun& bind(int index, std::int64_t value);
  SqliteRun& bindText(int index, std::string_view text);
  SqliteRun& bindBlob(int index, std::string_view bytes);

  // Steps once: true on a row, false when done. Throws SqliteError.
  bool next();
  std::int64_t integer(int column) const;
  bool isNull(int column) const;
  // The column's bytes, valid until the next step.
  std::string_view bytes(int column) const;

 private:
  sqlite3_stmt* _statement;
};

// A statement prepared once for the life of its connection.
class SqliteStatement {
 public:
  // Throws SqliteError.
  SqliteStatement(sqlite3* db, const char* sql);
  SqliteRun run() { return SqliteRun(*this); }

 private:
  friend class SqliteRun;
  UniqueHandle<SqliteStatementPolicy> _statement;
};

}  // namespace platform::registry
