// The Redis figures as /metrics shows them: every sample under its HELP and TYPE, the round trips as a
// cumulative histogram in seconds.

#include "RedisMetrics.h"

#include <gtest/gtest.h>

#include <chrono>

namespace rummy::redis {

TEST(RedisMetrics, RoundTripsFormACumulativeHistogramInSecondsUnderTheirHeaders) {
  RedisMetrics metrics;
  metrics.up = 1;
  metrics.commands = 3;
  metrics.failures = 1;
  metrics.recordRoundTrip(std::chrono::microseconds(150));
  metrics.recordRoundTrip(std::chrono::microseconds(3000));
  metrics.recordRoundTrip(std::chrono::seconds(2));  // past every bound: only in +Inf
  std::string text;
  metrics.appendTo(text);
  for (const char* line : {
           "# HELP rummy_redis_up Whether the connection to Redis is up.\n# TYPE rummy_redis_up gauge\n"
           "rummy_redis_up 1\n",
           "# TYPE rummy_redis_commands_total counter\nrummy_redis_commands_total 3\n",
           "# TYPE rummy_redis_failures_total counter\nrummy_redis_failures_total 1\n",
           "# TYPE rummy_redis_rtt_seconds histogram\nrummy_redis_rtt_seconds_bucket{le=\"0.0001\"} 0\n"
           "rummy_redis_rtt_seconds_bucket{le=\"0.00025\"} 1\n",
           "rummy_redis_rtt_seconds_bucket{le=\"0.005\"} 2\n",
           "rummy_redis_rtt_seconds_bucket{le=\"0.1\"} 2\nrummy_redis_rtt_seconds_bucket{le=\"+Inf\"} 3\n"
           "rummy_redis_rtt_seconds_sum 2.003150\nrummy_redis_rtt_seconds_count 3\n",
       })
    EXPECT_NE(text.find(line), std::string::npos) << line << "\nin:\n" << text;
}

}  // namespace rummy::redis
