/*
 * Tracks a rate limit as one time point: spending pushes it later, and the passing of time refills
 * the bucket.
 */
#include "TokenBucket.h"

#include <algorithm>

namespace rummy::rooms {

TokenBucket::TokenBucket(double ratePerSecond, double burst) : mRate(ratePerSecond) {
  if (limited()) mBurstTime = costOf(burst);
}

TokenBucket::Clock::duration TokenBucket::costOf(double amount) const {
  return std::chrono::round<Clock::duration>(std::chrono::duration<double>(amount / mRate));
}

bool TokenBucket::tryTake(double amount, Clock::time_point now) {
  if (!limited()) return true;
  const auto fullAt = std::max(mFullAt, now) + costOf(amount);
  // At rate 10 and burst 5 the burst time is 500 ms: five takes of 1 at one instant reach it, a
  // sixth needs 600 ms and is refused.
  if (fullAt - now > mBurstTime) return false;
  mFullAt = fullAt;
  return true;
}

void TokenBucket::charge(double amount, Clock::time_point now) {
  if (!limited()) return;
  mFullAt = std::max(mFullAt, now) + costOf(amount);
}

TokenBucket::Clock::duration TokenBucket::debt(Clock::time_point now) const {
  if (!limited()) return {};
  return std::max(Clock::duration::zero(), mFullAt - now - mBurstTime);
}

}  // namespace rummy::rooms
