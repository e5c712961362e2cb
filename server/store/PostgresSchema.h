#pragma once
// The PostgreSQL store's tables, versioned in a one-row table `rummy_schema`. Opening a database runs
// every migration it has not seen yet in one transaction under an advisory lock, so nodes that start at the
// same moment run each step once, and a failed upgrade leaves the last complete version.

#include <vector>

#include "store/PostgresConnection.h"
#include "store/Profile.h"

namespace rummy::store {

class PostgresSchema {
 public:
  static constexpr int VERSION = 1;

  // Brings the database to VERSION. `seedProfiles` are written in the transaction that creates the tables,
  // so a new database is dressed out of the box and an existing one is never reseeded.
  // Throws StoreError for a database written by a newer rummy-server.
  static void migrate(PostgresConnection& db, const std::vector<Profile>& seedProfiles);
};

}  // namespace rummy::store
