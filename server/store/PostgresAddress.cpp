#include "store/PostgresAddress.h"

#include <libpq-fe.h>

#include <map>
#include <memory>

#include "store/ProfileStore.h"

namespace rummy::store {

bool isPostgresAddress(const std::string& location) {
  return location.starts_with("postgresql://") || location.starts_with("postgres://");
}

std::string describePostgresAddress(const std::string& url) {
  char* error = nullptr;
  std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)> options(PQconninfoParse(url.c_str(), &error),
                                                                       &PQconninfoFree);
  if (!options) {
    // libpq's reason may quote the part it could not read, which may be the password: it is not repeated.
    PQfreemem(error);
    throw StoreError(
        "the --db address is not a PostgreSQL URL libpq can read "
        "(postgres://user@host:port/database, the password best in PGPASSWORD or ~/.pgpass)");
  }
  std::map<std::string, std::string> parts;
  for (auto* option = options.get(); option->keyword != nullptr; ++option)
    if (option->val != nullptr) parts[option->keyword] = option->val;
  std::string described = "postgres://";
  if (parts.contains("user")) described += parts["user"] + "@";
  described += parts.contains("host") ? parts["host"] : parts.contains("hostaddr") ? parts["hostaddr"] : "";
  if (parts.contains("port")) described += ":" + parts["port"];
  described += "/" + (parts.contains("dbname") ? parts["dbname"] : "");
  return described;
}

}  // namespace rummy::store
