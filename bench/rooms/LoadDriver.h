#pragma once
// The client side of rooms_load: simulated users on a few threads, each user one WebSocket. They join
// tables and send remote calls carrying their send time, so every receiver measures the relay latency.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rummy::bench {

enum class LoadMode {
  GAME,       // rooms: every user sends one call to the others every interval
  PING_PONG,  // rooms: every user keeps a window of calls in flight, answering each call it receives
  ECHO,       // the echo server: every connection keeps a window of frames in flight
};

struct LoadConfig {
  unsigned short port = 0;
  unsigned tables = 1;
  unsigned seats = 4;
  unsigned clientThreads = 4;
  LoadMode mode = LoadMode::GAME;
  std::chrono::milliseconds interval{2000};
  unsigned window = 8;
  unsigned connectsInFlight = 32;  // per client thread, so the listen backlog never overflows
  std::string tablePrefix = "t";   // table names: prefix + number, so drivers can share a lobby
  // The users' own loopback address: drivers on addresses of their own never compete for source ports.
  std::string sourceAddress = "127.0.0.1";
};

// Latencies are counted in 1 µs buckets up to this; slower deliveries share the last bucket.
inline constexpr std::size_t LATENCY_CEILING_MICROS = 200000;

struct LoadStats {
  std::uint64_t delivered = 0;
  double seconds = 0;
  double p50Micros = 0;
  double p99Micros = 0;
  double maxMicros = 0;
  std::vector<std::uint64_t> histogram;  // deliveries by latency in 1 µs buckets, for merging drivers
};

// The latency below which `fraction` of the deliveries of `histogram` (1 µs buckets) fall.
double percentileMicros(const std::vector<std::uint64_t>& histogram, double fraction);

class LoadDriver {
 public:
  explicit LoadDriver(const LoadConfig& config);
  ~LoadDriver();

  // Connects every user and seats it; false when not all made it within `limit`.
  bool connectAll(std::chrono::seconds limit);
  // After connectAll: `count` more tables join, each of their users sending once seated when traffic
  // runs; false when not all made it within `limit`.
  bool addTables(unsigned count, std::chrono::seconds limit);
  void startTraffic();
  void startMeasuring();
  LoadStats stopMeasuring();
  void stop();

  unsigned users() const { return mTotalUsers; }
  unsigned ready() const { return mReady.load(); }
  unsigned failed() const { return mFailed.load(); }

  struct Worker;

 private:
  LoadConfig mConfig;
  bool waitSeated(std::chrono::seconds limit);

  unsigned mTotalUsers = 0;
  unsigned mTables = 0;
  std::vector<std::unique_ptr<Worker>> mWorkers;
  std::atomic<unsigned> mReady{0};
  std::atomic<unsigned> mFailed{0};
  std::chrono::steady_clock::time_point mMeasureStart;
};

}  // namespace rummy::bench
