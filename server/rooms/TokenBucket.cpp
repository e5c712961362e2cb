#include "TokenBucket.h"

#include <algorithm>

namespace rummy::rooms {

void TokenBucket::refill(Clock::time_point now) {
  if (mAt != Clock::time_point{} && now > mAt) {
    mTokens = std::min(mBurst, mTokens + std::chrono::duration<double>(now - mAt).count() * mRate);
  }
  if (now > mAt) mAt = now;
}

bool TokenBucket::tryTake(double amount, Clock::time_point now) {
  if (!limited()) return true;
  refill(now);
  if (mTokens < amount) return false;
  mTokens -= amount;
  return true;
}

void TokenBucket::charge(double amount, Clock::time_point now) {
  if (!limited()) return;
  refill(now);
  mTokens -= amount;
}

TokenBucket::Clock::duration TokenBucket::debt(Clock::time_point now) {
  if (!limited()) return {};
  refill(now);
  if (mTokens >= 0) return {};
  return std::chrono::ceil<Clock::duration>(std::chrono::duration<double>(-mTokens / mRate));
}

}  // namespace rummy::rooms
