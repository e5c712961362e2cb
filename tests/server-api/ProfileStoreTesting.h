#pragma once
// What the profile store tests share: made-up profiles and writes that wait for their completion.

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "store/ProfileStore.h"

namespace rummy::store {

inline std::vector<Profile> someProfiles(int count, const std::string& prefix = "p") {
  std::vector<Profile> profiles;
  for (int i = 0; i < count; ++i)
    profiles.push_back(
        {prefix + std::to_string(i), "Name " + std::to_string(i), "https://a.test/" + std::to_string(i), i});
  return profiles;
}

// Writes and waits until the store reports the write durable (or not).
inline bool saveAndWait(ProfileStore& store, Profile profile) {
  std::promise<bool> done;
  auto future = done.get_future();
  store.saveProfile(std::move(profile), [&done](bool durable) { done.set_value(durable); });
  return future.get();
}

// Waits until every write queued before it has been committed (the writer keeps their order).
inline void drain(ProfileStore& store) {
  ASSERT_TRUE(saveAndWait(store, {"barrier", "B", "", 0}));
}

}  // namespace rummy::store
