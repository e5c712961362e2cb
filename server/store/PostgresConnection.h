#pragma once
// A thin owner of one libpq connection. Every value reaches SQL as a separate parameter of a prepared
// statement; there is no way to splice text into a statement here.

#include <libpq-fe.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

namespace rummy::store {

class PostgresResult {
 public:
  explicit PostgresResult(PGresult* result) : mResult(result, &PQclear) {}

  int rows() const { return PQntuples(mResult.get()); }
  std::string text(int row, int column) const;
  std::int64_t integer(int row, int column) const;

 private:
  std::unique_ptr<PGresult, decltype(&PQclear)> mResult;
};

// A statement prepared on each connection the first time it runs there.
struct PostgresStatement {
  const char* name;
  const char* sql;
};

class PostgresConnection {
 public:
  // Connects and prepares the session; throws StoreError (naming the server by `described`, which holds no
  // password) when it cannot.
  PostgresConnection(const std::string& url, const std::string& described);
  ~PostgresConnection();
  PostgresConnection(const PostgresConnection&) = delete;
  PostgresConnection& operator=(const PostgresConnection&) = delete;

  // Statements without parameters (schema, transactions).
  void execute(std::string_view sql);
  // Throws StoreError with the server's message when the statement fails.
  PostgresResult run(const PostgresStatement& statement, std::initializer_list<std::string> parameters);
  // Ends an open transaction after a failure; a failure of the rollback itself leaves nothing to do (a lost
  // connection's transaction is ended by the server).
  void rollbackQuietly();
  // True once the connection is lost; it is then of no more use.
  bool broken() const;
  // Reconnects a lost connection; throws StoreError when the server still cannot be reached.
  void reconnect();

 private:
  PostgresResult check(PGresult* result, std::string_view what);
  void setUpSession();

  PGconn* mConnection = nullptr;
  std::string mDescribed;
  std::unordered_set<std::string> mPrepared;
};

}  // namespace rummy::store
