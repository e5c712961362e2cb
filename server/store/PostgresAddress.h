#pragma once
// The `--db` value of the PostgreSQL store: a libpq URL ("postgres://user:password@host:port/database").
// Its password is a secret: what the server logs and shows is the address without it.

#include <string>

namespace rummy::store {

bool isPostgresAddress(const std::string& location);

// "postgres://user@host:port/database" from the URL's own parts, never holding its password; throws
// StoreError when the URL does not parse.
std::string describePostgresAddress(const std::string& url);

}  // namespace rummy::store
