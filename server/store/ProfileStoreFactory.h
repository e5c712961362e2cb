#pragma once
// Picks the store from the `--db` value: a file path means SQLite; a "postgresql://" or "postgres://" URL
// the PostgreSQL store that several nodes share.

#include <memory>
#include <string>
#include <vector>

#include "store/ProfileStore.h"

namespace rummy::store {

// Throws StoreError when the store cannot be opened. An existing SQLite file that holds nothing is refused
// unless `initialiseExisting`; a PostgreSQL database without the store's tables is a new store.
std::unique_ptr<ProfileStore> openProfileStore(const std::string& location,
                                               const std::vector<Profile>& seedProfiles,
                                               bool initialiseExisting = false);

}  // namespace rummy::store
