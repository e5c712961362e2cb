/*
 * Wraps a SQLite connection and its prepared statements so that failures become StoreError, or
 * WriteRefused for a broken constraint. A statement is bound, stepped, read by column and reset
 * before its next use. Statements hold a plain pointer to the connection, so they must be
 * destroyed before it.
 */
#include "store/SqliteDatabase.h"

#include "store/ProfileStore.h"

namespace rummy::store {
namespace {

[[noreturn]] void fail(sqlite3* db, std::string_view what) {
  throw StoreError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

}  // namespace

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) : mDb(db) {
  if (sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &mStatement,
                         nullptr) != SQLITE_OK)
    fail(db, "prepare");
}

SqliteStatement::~SqliteStatement() {
  sqlite3_finalize(mStatement);
}

void SqliteStatement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's view need not outlive this call.
  if (sqlite3_bind_text(mStatement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) !=
      SQLITE_OK)
    fail(mDb, "bind");
}

void SqliteStatement::bind(int index, std::int64_t value) {
  if (sqlite3_bind_int64(mStatement, index, value) != SQLITE_OK) fail(mDb, "bind");
}

void SqliteStatement::bindBlob(int index, std::string_view bytes) {
  if (sqlite3_bind_blob64(mStatement, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT) != SQLITE_OK)
    fail(mDb, "bind");
}

bool SqliteStatement::step() {
  int rc = sqlite3_step(mStatement);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  sqlite3_reset(mStatement);
  // Extended codes are on, so the low byte gives the kind of error: a unique violation is 2067,
  // and 2067 & 0xff is 19, SQLITE_CONSTRAINT.
  if ((rc & 0xff) == SQLITE_CONSTRAINT) throw WriteRefused(std::string("step: ") + sqlite3_errmsg(mDb));
  fail(mDb, "step");
}

void SqliteStatement::reset() {
  sqlite3_reset(mStatement);
  // sqlite3_reset alone keeps the bound values.
  sqlite3_clear_bindings(mStatement);
}

std::string SqliteStatement::text(int column) const {
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(mStatement, column));
  // A NULL column comes back as an empty string. The length is asked for after the text, because
  // fetching the text may convert the value.
  return data ? std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(mStatement, column)))
              : std::string();
}

std::string SqliteStatement::blob(int column) const {
  const auto* data = static_cast<const char*>(sqlite3_column_blob(mStatement, column));
  return data ? std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(mStatement, column)))
              : std::string();
}

std::int64_t SqliteStatement::integer(int column) const {
  return sqlite3_column_int64(mStatement, column);
}

SqliteDatabase::SqliteDatabase(const std::string& path, bool create, int busyTimeoutMs) {
  // NOMUTEX turns off SQLite's own locking of the connection, so callers must keep it to one
  // thread at a time.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
  if (sqlite3_open_v2(path.c_str(), &mDb, flags, nullptr) != SQLITE_OK) {
    // The message belongs to the handle, so it is copied before the close. A failed open can still
    // leave a handle that needs closing.
    std::string message =
        std::string("cannot open database ") + path + ": " + (mDb ? sqlite3_errmsg(mDb) : "out of memory");
    sqlite3_close(mDb);
    throw StoreError(message);
  }
  sqlite3_extended_result_codes(mDb, 1);
  sqlite3_busy_timeout(mDb, busyTimeoutMs);
  try {
    {
      SqliteStatement mode(mDb, "PRAGMA journal_mode=WAL");
      if (!mode.step() || mode.text(0) != "wal") throw StoreError("the database refuses WAL mode: " + path);
    }
    execute("PRAGMA synchronous=FULL");
    execute("PRAGMA foreign_keys=ON");
  } catch (...) {
    // The destructor does not run when a constructor throws, so the handle is closed here.
    sqlite3_close(mDb);
    throw;
  }
}

SqliteDatabase::~SqliteDatabase() {
  sqlite3_close(mDb);
}

void SqliteDatabase::execute(std::string_view sql) {
  // sqlite3_exec needs a terminating zero, which a string_view does not promise.
  std::string copy(sql);
  char* error = nullptr;
  if (sqlite3_exec(mDb, copy.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error ? error : sqlite3_errmsg(mDb);
    sqlite3_free(error);
    throw StoreError("sql: " + message);
  }
}

void SqliteDatabase::rollbackQuietly() {
  // Some errors make SQLite roll back by itself; autocommit is then on again and there is nothing
  // to end.
  if (!sqlite3_get_autocommit(mDb)) sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
}

std::int64_t SqliteDatabase::queryInteger(std::string_view sql) {
  SqliteStatement statement(mDb, sql);
  // A query without rows gives 0, the same as a stored 0.
  return statement.step() ? statement.integer(0) : 0;
}

}  // namespace rummy::store
