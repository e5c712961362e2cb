/*
 * Counts round trips in fixed buckets and writes all figures in the Prometheus text format. The
 * counters are atomics, so they can be read while the client updates them, but the lines of one
 * output need not belong to the same instant. Each bucket stores just its own hits; `appendTo`
 * turns them into the running totals the format asks for.
 */
#include "RedisMetrics.h"

#include <cstdio>

namespace rummy::redis {

// Bounds are inclusive: 250 µs lands in the 250 bucket, 300 µs in the 500 one. A reply of 150000
// µs fits no bucket and shows up only in the count and the sum.
void RedisMetrics::recordRoundTrip(std::chrono::steady_clock::duration elapsed) {
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
  for (std::size_t i = 0; i < BUCKETS.size(); ++i) {
    if (micros <= BUCKETS[i]) {
      rttBuckets[i].fetch_add(1, std::memory_order_relaxed);
      break;
    }
  }
  rttCount.fetch_add(1, std::memory_order_relaxed);
  rttSumMicros.fetch_add(static_cast<std::uint64_t>(micros), std::memory_order_relaxed);
}

void RedisMetrics::appendTo(std::string& out) const {
  auto line = [&out](const std::string& name, std::uint64_t value) {
    out += name;
    out += ' ';
    out += std::to_string(value);
    out += '\n';
  };
  out += "# HELP rummy_redis_up Whether the connection to Redis is up.\n# TYPE rummy_redis_up gauge\n";
  line("rummy_redis_up", static_cast<std::uint64_t>(up.load()));
  out +=
      "# HELP rummy_redis_commands_total Commands sent to Redis.\n# TYPE rummy_redis_commands_total "
      "counter\n";
  line("rummy_redis_commands_total", commands.load());
  out +=
      "# HELP rummy_redis_failures_total Commands without a reply (Redis down, the link dropped or too "
      "slow).\n# TYPE rummy_redis_failures_total counter\n";
  line("rummy_redis_failures_total", failures.load());
  out +=
      "# HELP rummy_redis_reconnects_total Connections to Redis made.\n"
      "# TYPE rummy_redis_reconnects_total counter\n";
  line("rummy_redis_reconnects_total", reconnects.load());
  out +=
      "# HELP rummy_redis_rtt_seconds Round-trip time of Redis commands.\n"
      "# TYPE rummy_redis_rtt_seconds histogram\n";
  // Stored hits of 3, 2 and 0 are written as 3, 5 and 5.
  std::uint64_t cumulative = 0;
  for (std::size_t i = 0; i < BUCKETS.size(); ++i) {
    cumulative += rttBuckets[i].load(std::memory_order_relaxed);
    char bound[32];
    // Bounds are written in seconds: 250 becomes 0.00025.
    std::snprintf(bound, sizeof bound, "%g", static_cast<double>(BUCKETS[i]) / 1e6);
    line(std::string("rummy_redis_rtt_seconds_bucket{le=\"") + bound + "\"}", cumulative);
  }
  // Taken from the total count, so it includes replies slower than the last bound.
  line("rummy_redis_rtt_seconds_bucket{le=\"+Inf\"}", rttCount.load());
  char sum[32];
  // Six decimals keep every microsecond: 1234567 becomes 1.234567.
  std::snprintf(sum, sizeof sum, "%.6f", static_cast<double>(rttSumMicros.load()) / 1e6);
  out += std::string("rummy_redis_rtt_seconds_sum ") + sum + "\n";
  line("rummy_redis_rtt_seconds_count", rttCount.load());
}

}  // namespace rummy::redis
