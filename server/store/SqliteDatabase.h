#pragma once
// A thin owner of one SQLite connection and its prepared statements. Every value reaches SQL through a
// bound parameter; there is no way to splice text into a statement here.

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace rummy::store {

class SqliteStatement {
 public:
  SqliteStatement(sqlite3* db, std::string_view sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  // Parameters count from 1, as in SQLite.
  void bind(int index, std::string_view text);
  void bind(int index, std::int64_t value);
  void bindBlob(int index, std::string_view bytes);
  // True while a row is available; false when the statement is done. Throws StoreError on failure.
  bool step();
  void reset();

  std::string text(int column) const;
  std::int64_t integer(int column) const;
  std::string blob(int column) const;

 private:
  sqlite3* mDb;
  sqlite3_stmt* mStatement = nullptr;
};

class SqliteDatabase {
 public:
  // Opens (creating when `create`) the file and applies the settings every connection needs: WAL,
  // synchronous=FULL, a busy time-out and foreign keys.
  SqliteDatabase(const std::string& path, bool create, int busyTimeoutMs);
  ~SqliteDatabase();
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;

  sqlite3* handle() const { return mDb; }
  // Runs statements without parameters (schema, transactions, pragmas).
  void execute(std::string_view sql);
  std::int64_t queryInteger(std::string_view sql);
  // Ends an open transaction after a failure; a failure of the rollback itself leaves nothing to do.
  void rollbackQuietly();

 private:
  sqlite3* mDb = nullptr;
};

}  // namespace rummy::store
