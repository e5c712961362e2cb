#pragma once
// A rate with bursts: tokens flow in at `rate` per second up to `burst`. A limit either refuses what does not
// fit (`tryTake`) or lets the bucket run into debt (`charge`) and says how long the debt takes to repay, so
// that the one who spent it waits. Times are passed in, so the arithmetic is the same in tests and live.
// Kept as the time at which the bucket would be full again, in clock ticks, so that no rounding builds up.

#include <chrono>

namespace rummy::rooms {

class TokenBucket {
 public:
  using Clock = std::chrono::steady_clock;

  // A rate of 0 means no limit: everything fits and nothing is owed.
  TokenBucket(double ratePerSecond, double burst);

  bool limited() const { return mRate > 0; }
  // Takes `amount` when the bucket holds it.
  bool tryTake(double amount, Clock::time_point now);
  // Takes `amount` even past empty.
  void charge(double amount, Clock::time_point now);
  // How long from `now` until the bucket is out of debt; zero when it is not in debt.
  Clock::duration debt(Clock::time_point now) const;

 private:
  Clock::duration costOf(double amount) const;

  double mRate;
  Clock::duration mBurstTime{};  // how long the rate takes to fill an empty bucket
  Clock::time_point mFullAt{};   // before this the bucket holds less than its burst
};

}  // namespace rummy::rooms
