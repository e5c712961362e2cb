#pragma once
// Picks the store from the `--db` value: a file path means SQLite; a "postgresql://" or "postgres://" URL
// is reserved for the PostgreSQL store of the scale-out setup.

#include <memory>
#include <string>
#include <vector>

#include "store/ProfileStore.h"

namespace rummy::store {

// Throws StoreError when the store cannot be opened or its kind is not built in. An existing store that
// holds nothing is refused unless `initialiseExisting`.
std::unique_ptr<ProfileStore> openProfileStore(const std::string& location,
                                               const std::vector<Profile>& seedProfiles,
                                               bool initialiseExisting = false);

}  // namespace rummy::store
