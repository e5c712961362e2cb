/*
 * Chooses the store class from the form of the location and fills in that class's options; what
 * the constructor throws goes straight to the caller.
 */
#include "store/ProfileStoreFactory.h"

#include "store/PostgresAddress.h"
#include "store/PostgresProfileStore.h"
#include "store/SqliteProfileStore.h"

namespace rummy::store {

std::unique_ptr<ProfileStore> openProfileStore(const std::string& location,
                                               const std::vector<Profile>& seedProfiles,
                                               bool initialiseExisting) {
  if (isPostgresAddress(location)) {
    PostgresStoreOptions options;
    options.url = location;
    options.seedProfiles = seedProfiles;
    return std::make_unique<PostgresProfileStore>(std::move(options));
  }
  // SQLite takes an empty name for a temporary database that is deleted on close, so it is refused
  // before anything opens.
  if (location.empty()) throw StoreError("no database path given");
  SqliteStoreOptions options;
  options.path = location;
  options.seedProfiles = seedProfiles;
  options.initialiseExisting = initialiseExisting;
  return std::make_unique<SqliteProfileStore>(std::move(options));
}

}  // namespace rummy::store
