#pragma once
// Random picks for a store: drawn from a ProfileSample snapshot that is renewed once profiles changed and
// it is a little old, and in any case now and then, so a large table's sample rotates. One thread takes a
// new snapshot while the others keep answering from the old one.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string_view>
#include <vector>

#include "store/ProfileSample.h"

namespace rummy::store {

// This thread's random engine, seeded once.
std::mt19937_64& threadRandom();

class RandomProfiles {
 public:
  // Takes a new snapshot tagged with the generation it was read at.
  using TakeSample = std::function<ProfileSample(std::uint64_t generation)>;

  RandomProfiles(TakeSample take, std::chrono::milliseconds maxAge);

  // `generation` counts the changes the store knows of; a snapshot from an older one is renewed soon.
  std::vector<Profile> pick(std::string_view excludedId, int count, std::uint64_t generation);

 private:
  std::shared_ptr<const ProfileSample> current(std::uint64_t generation);
  bool isFresh(const std::shared_ptr<const ProfileSample>& sample, std::uint64_t generation) const;

  TakeSample mTake;
  std::chrono::milliseconds mMaxAge;
  std::mutex mSampleMutex;         // guards the pointer only
  std::mutex mSampleRefreshMutex;  // held by the one thread taking a new snapshot
  std::shared_ptr<const ProfileSample> mSample;
};

}  // namespace rummy::store
