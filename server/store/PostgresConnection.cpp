#include "store/PostgresConnection.h"

#include <charconv>
#include <vector>

#include "store/ProfileStore.h"

namespace rummy::store {
namespace {

// libpq's messages span lines (a detail, a hint); logs and /healthz want one.
std::string oneLine(const std::string& message) {
  std::string out;
  for (char c : message) {
    const bool space = c == '\n' || c == '\t' || c == ' ';
    if (!space)
      out += c;
    else if (!out.empty() && out.back() != ' ')
      out += ' ';
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string lastError(PGconn* connection) {
  return oneLine(PQerrorMessage(connection));
}

}  // namespace

std::string PostgresResult::text(int row, int column) const {
  return {PQgetvalue(mResult.get(), row, column),
          static_cast<std::size_t>(PQgetlength(mResult.get(), row, column))};
}

std::int64_t PostgresResult::integer(int row, int column) const {
  const char* value = PQgetvalue(mResult.get(), row, column);
  std::int64_t out = 0;
  std::from_chars(value, value + PQgetlength(mResult.get(), row, column), out);
  return out;
}

PostgresConnection::PostgresConnection(const std::string& url, const std::string& described)
    : mDescribed(described) {
  // Settings before the URL are defaults the URL may override.
  const char* keys[] = {"connect_timeout", "application_name", "dbname", nullptr};
  const char* values[] = {"10", "rummy-server", url.c_str(), nullptr};
  mConnection = PQconnectdbParams(keys, values, 1);
  if (mConnection == nullptr) throw StoreError("cannot connect to " + mDescribed + ": out of memory");
  if (PQstatus(mConnection) != CONNECTION_OK) {
    const std::string reason = lastError(mConnection);
    PQfinish(mConnection);
    mConnection = nullptr;
    throw StoreError("cannot connect to " + mDescribed + ": " + reason);
  }
  try {
    setUpSession();
  } catch (...) {
    PQfinish(mConnection);
    mConnection = nullptr;
    throw;
  }
}

PostgresConnection::~PostgresConnection() {
  if (mConnection != nullptr) PQfinish(mConnection);
}

// A commit is acknowledged only once it is flushed, whatever the server's default; a stuck server fails a
// statement instead of holding a network thread for ever.
void PostgresConnection::setUpSession() {
  execute("SET synchronous_commit = on");
  execute("SET statement_timeout = '5s'");
  execute("SET client_min_messages = warning");
}

void PostgresConnection::execute(std::string_view sql) {
  check(PQexec(mConnection, std::string(sql).c_str()), sql);
}

PostgresResult PostgresConnection::run(const PostgresStatement& statement,
                                       std::initializer_list<std::string> parameters) {
  if (!mPrepared.contains(statement.name)) {
    check(PQprepare(mConnection, statement.name, statement.sql, 0, nullptr), statement.name);
    mPrepared.insert(statement.name);
  }
  std::vector<const char*> values;
  values.reserve(parameters.size());
  for (const auto& parameter : parameters) {
    // libpq reads a parameter up to its first NUL: the value would be stored cut short.
    if (parameter.find('\0') != std::string::npos)
      throw WriteRefused(std::string(statement.name) + ": a value holds a NUL character");
    values.push_back(parameter.c_str());
  }
  return check(PQexecPrepared(mConnection, statement.name, static_cast<int>(values.size()), values.data(),
                              nullptr, nullptr, 0),
               statement.name);
}

PostgresResult PostgresConnection::check(PGresult* raw, std::string_view what) {
  PostgresResult result(raw);
  const auto status = PQresultStatus(raw);
  if (raw != nullptr && (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)) return result;
  std::string reason = oneLine(raw != nullptr ? PQresultErrorMessage(raw) : "");
  if (reason.empty()) reason = lastError(mConnection);
  // Schema statements are long: their start names them well enough.
  std::string message = std::string(what.substr(0, 40)) + ": " + reason;
  // Class 23: an integrity rule (a unique token hash) refused this one write; class 22: a value the
  // database cannot take (text that is not valid in its encoding, say). Neither says the database is in
  // trouble.
  const std::string_view state = raw != nullptr && PQresultErrorField(raw, PG_DIAG_SQLSTATE)
                                     ? PQresultErrorField(raw, PG_DIAG_SQLSTATE)
                                     : "";
  if (state.starts_with("23") || state.starts_with("22")) throw WriteRefused(message);
  throw StoreError(message);
}

void PostgresConnection::rollbackQuietly() {
  PQclear(PQexec(mConnection, "ROLLBACK"));
}

bool PostgresConnection::broken() const {
  return PQstatus(mConnection) != CONNECTION_OK;
}

void PostgresConnection::reconnect() {
  PQreset(mConnection);
  mPrepared.clear();
  if (PQstatus(mConnection) != CONNECTION_OK)
    throw StoreError("cannot reconnect to " + mDescribed + ": " + lastError(mConnection));
  setUpSession();
}

}  // namespace rummy::store
