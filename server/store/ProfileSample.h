#pragma once
// A snapshot of up to LIMIT stored profiles that random picks are drawn from in memory. A pick then costs
// no database statement (each one is a read transaction with its locks), which is what lets
// getRandomPlayers answer tens of thousands of times a second. The store takes a new snapshot shortly
// after profiles change, and now and then anyway so a large table's sample rotates.

#include <chrono>
#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

#include "store/Profile.h"

namespace rummy::store {

class ProfileSample {
 public:
  static constexpr std::size_t LIMIT = 4096;

  ProfileSample(std::vector<Profile> profiles, std::uint64_t generation,
                std::chrono::steady_clock::time_point takenAt)
      : mProfiles(std::move(profiles)), mGeneration(generation), mTakenAt(takenAt) {}

  // Up to `count` distinct profiles in random order, none with the id `excludedId`.
  std::vector<Profile> pick(std::string_view excludedId, int count, std::mt19937_64& random) const;

  std::size_t size() const { return mProfiles.size(); }
  std::uint64_t generation() const { return mGeneration; }
  std::chrono::steady_clock::time_point takenAt() const { return mTakenAt; }

 private:
  std::vector<Profile> mProfiles;
  std::uint64_t mGeneration;
  std::chrono::steady_clock::time_point mTakenAt;
};

}  // namespace rummy::store
