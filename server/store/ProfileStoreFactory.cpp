#include "store/ProfileStoreFactory.h"

#include "store/SqliteProfileStore.h"

namespace rummy::store {

std::unique_ptr<ProfileStore> openProfileStore(const std::string& location,
                                               const std::vector<Profile>& seedProfiles,
                                               bool initialiseExisting) {
  if (location.starts_with("postgresql://") || location.starts_with("postgres://"))
    throw StoreError("this rummy-server has no PostgreSQL store yet; give --db a file path");
  if (location.empty()) throw StoreError("no database path given");
  SqliteStoreOptions options;
  options.path = location;
  options.seedProfiles = seedProfiles;
  options.initialiseExisting = initialiseExisting;
  return std::make_unique<SqliteProfileStore>(std::move(options));
}

}  // namespace rummy::store
