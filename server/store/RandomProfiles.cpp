/*
 * Answers random picks from a shared immutable snapshot, replacing it through mTake when isFresh
 * rejects it. Callers copy the pointer under a short lock, so a pick goes on using its snapshot
 * after a newer one is stored.
 */
#include "store/RandomProfiles.h"

namespace rummy::store {
namespace {

// A snapshot is renewed once profiles changed and it is SAMPLE_MIN_AGE old.
constexpr auto SAMPLE_MIN_AGE = std::chrono::milliseconds(100);

}  // namespace

std::mt19937_64& threadRandom() {
  thread_local std::mt19937_64 random{std::random_device{}()};
  return random;
}

RandomProfiles::RandomProfiles(TakeSample take, std::chrono::milliseconds maxAge)
    : mTake(std::move(take)), mMaxAge(maxAge) {}

std::vector<Profile> RandomProfiles::pick(std::string_view excludedId, int count, std::uint64_t generation) {
  return current(generation)->pick(excludedId, count, threadRandom());
}

bool RandomProfiles::isFresh(const std::shared_ptr<const ProfileSample>& sample,
                             std::uint64_t generation) const {
  if (!sample) return false;
  const auto age = std::chrono::steady_clock::now() - sample->takenAt();
  const bool changed = sample->generation() != generation;
  // With a maxAge of 10 s, an outdated sample serves at 50 ms but not at 150 ms; an unchanged one
  // serves until 10 s.
  return age < mMaxAge && (!changed || age < SAMPLE_MIN_AGE);
}

std::shared_ptr<const ProfileSample> RandomProfiles::current(std::uint64_t generation) {
  std::shared_ptr<const ProfileSample> sample;
  {
    std::lock_guard lock(mSampleMutex);
    sample = mSample;
  }
  if (isFresh(sample, generation)) return sample;
  std::unique_lock refreshing(mSampleRefreshMutex, std::defer_lock);
  if (sample) {
    if (!refreshing.try_lock()) return sample;
  } else {
    // The first callers have no old sample to answer with, so they wait for the one being taken.
    refreshing.lock();
  }
  {
    std::lock_guard lock(mSampleMutex);
    sample = mSample;
  }
  // Another thread may have stored a new sample before this one got the refresh lock.
  if (isFresh(sample, generation)) return sample;
  auto fresh = std::make_shared<const ProfileSample>(mTake(generation));
  std::lock_guard lock(mSampleMutex);
  mSample = fresh;
  return fresh;
}

}  // namespace rummy::store
