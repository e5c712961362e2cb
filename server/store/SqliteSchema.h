#pragma once
// The store's tables, versioned with SQLite's user_version. Opening a file runs every migration it has
// not seen yet, each in its own transaction, so a crash mid-upgrade leaves the last complete version.

#include <vector>

#include "store/Profile.h"
#include "store/SqliteDatabase.h"

namespace rummy::store {

class SqliteSchema {
 public:
  static constexpr int VERSION = 2;

  // True for a database without any table or version: a new file, or one that lost its contents.
  static bool isBlank(SqliteDatabase& db);

  // Brings the database to VERSION. `seedProfiles` are written in the same transaction that creates a
  // fresh file, so a new server is dressed out of the box and an old one is never reseeded.
  // Throws StoreError for a file written by a newer rummy-server.
  static void migrate(SqliteDatabase& db, const std::vector<Profile>& seedProfiles);
};

}  // namespace rummy::store
