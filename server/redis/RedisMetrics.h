#pragma once
// The Redis connection's figures for /metrics: whether it is up, commands and failures, and the round-trip
// time of each reply as a histogram.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace rummy::redis {

struct RedisMetrics {
  // Upper bounds of the round-trip buckets, in microseconds.
  static constexpr std::array<std::int64_t, 8> BUCKETS{100, 250, 500, 1000, 2000, 5000, 20000, 100000};

  std::atomic<int> up{0};
  std::atomic<std::uint64_t> commands{0};
  std::atomic<std::uint64_t> failures{0};  // no reply: down, dropped or timed out
  std::atomic<std::uint64_t> reconnects{0};
  std::array<std::atomic<std::uint64_t>, BUCKETS.size()> rttBuckets{};
  std::atomic<std::uint64_t> rttCount{0};
  std::atomic<std::uint64_t> rttSumMicros{0};

  void recordRoundTrip(std::chrono::steady_clock::duration elapsed);
  void appendTo(std::string& out) const;
};

}  // namespace rummy::redis
