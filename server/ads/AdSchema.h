#pragma once
// The advert database's tables, versioned with SQLite's user_version like the profile store: the
// inventory of creatives (pictures kept in the file, so an inventory is one file to copy or back up) and
// the events clients report.

#include <functional>
#include <vector>

#include "ads/Creative.h"
#include "store/SqliteDatabase.h"

namespace rummy::ads {

class AdSchema {
 public:
  static constexpr int VERSION = 2;

  using Seeds = std::function<std::vector<Creative>()>;

  // Brings the database to VERSION. A fresh file gets the creatives `seeds` makes (called only then), in
  // the transaction that creates it, so an inventory is seeded exactly once and never half. Throws
  // store::StoreError (also for a file written by a newer rummy-server).
  static void migrate(store::SqliteDatabase& db, const Seeds& seeds);
  // Adds one creative at the end of its kind's rotation.
  static void insertCreative(store::SqliteDatabase& db, const Creative& creative);
};

}  // namespace rummy::ads
