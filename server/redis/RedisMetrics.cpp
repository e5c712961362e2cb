/*
 * Counts reply times by range and writes all the figures as Prometheus text. `recordRoundTrip`
 * files each time in at most one bucket, and `appendTo` adds the buckets up as it writes them,
 * since the format wants cumulative counts. The fields are atomics, so recording and writing need
 * no lock.
 */
#include "RedisMetrics.h"

#include <cstdio>

#include "MetricsText.h"

namespace rummy::redis {

void RedisMetrics::recordRoundTrip(std::chrono::steady_clock::duration elapsed) {
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
  for (std::size_t i = 0; i < BUCKETS.size(); ++i) {
    // Bounds are inclusive and ascending, so the first match is the tightest: 300 goes to the
    // bucket of 500. A time above 100000 enters no bucket and shows only in `rttCount`.
    if (micros <= BUCKETS[i]) {
      rttBuckets[i].fetch_add(1, std::memory_order_relaxed);
      break;
    }
  }
  rttCount.fetch_add(1, std::memory_order_relaxed);
  rttSumMicros.fetch_add(static_cast<std::uint64_t>(micros), std::memory_order_relaxed);
}

void RedisMetrics::appendTo(std::string& out) const {
  using server::appendMetricHeader, server::appendMetricSample;
  appendMetricHeader(out, "rummy_redis_up", "gauge", "Whether the connection to Redis is up.");
  appendMetricSample(out, "rummy_redis_up", "", up.load());
  appendMetricHeader(out, "rummy_redis_commands_total", "counter", "Commands sent to Redis.");
  appendMetricSample(out, "rummy_redis_commands_total", "", commands.load());
  appendMetricHeader(out, "rummy_redis_failures_total", "counter",
                     "Commands without a reply (Redis down, the link dropped or too slow).");
  appendMetricSample(out, "rummy_redis_failures_total", "", failures.load());
  appendMetricHeader(out, "rummy_redis_reconnects_total", "counter", "Connections to Redis made.");
  appendMetricSample(out, "rummy_redis_reconnects_total", "", reconnects.load());
  appendMetricHeader(out, "rummy_redis_rtt_seconds", "histogram", "Round-trip time of Redis commands.");
  std::uint64_t cumulative = 0;
  for (std::size_t i = 0; i < BUCKETS.size(); ++i) {
    // With 2, 0 and 3 in the first buckets, the samples read 2, 2 and 5.
    cumulative += rttBuckets[i].load(std::memory_order_relaxed);
    char bound[32];
    // Microseconds become seconds: 5000 is written as "0.005".
    std::snprintf(bound, sizeof bound, "%g", static_cast<double>(BUCKETS[i]) / 1e6);
    appendMetricSample(out, "rummy_redis_rtt_seconds_bucket", std::string("le=\"") + bound + "\"",
                       cumulative);
  }
  // The total count serves as the unbounded bucket, which takes in the times above the last bound.
  appendMetricSample(out, "rummy_redis_rtt_seconds_bucket", "le=\"+Inf\"", rttCount.load());
  appendMetricSample(out, "rummy_redis_rtt_seconds_sum", "", static_cast<double>(rttSumMicros.load()) / 1e6);
  appendMetricSample(out, "rummy_redis_rtt_seconds_count", "", rttCount.load());
}

}  // namespace rummy::redis
