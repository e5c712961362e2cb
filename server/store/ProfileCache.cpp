/*
 * Serves profile lookups from one bounded map, every access under mMutex. A reader that misses
 * takes the generation, reads the database and offers the result to fill, while the writer reports
 * through committed.
 */
#include "store/ProfileCache.h"

namespace rummy::store {

std::optional<std::optional<Profile>> ProfileCache::find(std::string_view id) {
  std::lock_guard lock(mMutex);
  auto found = mEntries.find(id);
  if (found == mEntries.end()) return std::nullopt;
  return found->second;
}

std::uint64_t ProfileCache::generation() {
  std::lock_guard lock(mMutex);
  return mGeneration;
}

void ProfileCache::fill(std::string_view id, const std::optional<Profile>& found,
                        std::uint64_t readGeneration) {
  std::lock_guard lock(mMutex);
  // A reader that noted generation 7 finds 8 here if a commit came in between, and its result is
  // dropped.
  if (readGeneration != mGeneration) return;
  insert(std::string(id), found);
}

void ProfileCache::committed(const std::vector<Profile>& written) {
  std::lock_guard lock(mMutex);
  ++mGeneration;
  for (const auto& profile : written) insert(profile.id, profile);
}

// Callers already hold mMutex, which is not recursive, so this must not lock it.
void ProfileCache::insert(std::string id, std::optional<Profile> value) {
  // Full: start over. Simple, bounded, and a flood of unknown ids cannot push memory up.
  if (mEntries.size() >= mCapacity && !mEntries.contains(id)) mEntries.clear();
  mEntries.insert_or_assign(std::move(id), std::move(value));
}

}  // namespace rummy::store
