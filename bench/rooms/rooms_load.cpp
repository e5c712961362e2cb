// rooms_load: the room service's capacity at a game-like rate, and its saturation throughput side by side
// with a plain WebSocket echo server built on the same listener. Each server runs in a child process on a
// free loopback port, so its memory (RSS from /proc) and threads are its own.

#include "DescriptorLimit.h"
#include "EchoService.h"
#include "LoadDriver.h"
#include "RoomService.h"
#include "ServerRuntime.h"
#include "support/ProcessCpu.h"

#include <CLI/CLI.hpp>

#include <boost/asio/ip/address.hpp>

#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace rummy;

// One forked server as startServer returns it. A port of 0 means the server never reported one,
// and a pid that is not positive means there is no process to stop.
struct ServerProcess {
  pid_t pid = -1;
  unsigned short port = 0;
};

// Forks a server: the room service (or the echo) on `threads` threads. The child reports its port through
// a pipe and serves until SIGTERM.
ServerProcess startServer(bool echo, unsigned threads) {
  int portPipe[2];
  // The pipe must exist before the fork so that both processes hold its two ends; each then closes
  // the end it does not use.
  if (pipe(portPipe) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(portPipe[0]);
    server::ServerOptions options;
    options.threads = threads;
    options.maxHttpConnections = 10000000;  // users connect all at once, every one from 127.0.0.1
    options.maxHttpConnectionsPerAddress = 10000000;
    server::ServerRuntime runtime(options);
    rooms::RoomLimits limits;
    limits.maxConnectionsPerAddress = 10000000;  // every simulated user comes from 127.0.0.1
    limits.maxConnections = 10000000;
    // The saturation run sends as fast as the server answers: it measures the relay, not the limits.
    limits.rateLimit = 0;
    limits.senderBytesPerSecond = 0;
    limits.roomBytesPerSecond = 0;
    // Both services are built whichever is asked for, but only the one handed to the runtime gets
    // the upgraded connections.
    rooms::RoomService rooms(limits);
    bench::EchoService echoService;
    if (echo) {
      runtime.setRoomsEndpoint(echoService);
    } else {
      runtime.setRoomsEndpoint(rooms);
    }
    // Port 0 lets the kernel pick a free port. The number is written to the pipe only after open
    // has returned it, so the parent never has to guess or retry.
    const unsigned short port = runtime.open({boost::asio::ip::make_address("127.0.0.1"), 0});
    if (write(portPipe[1], &port, sizeof port) != sizeof port) _exit(1);
    close(portPipe[1]);
    runtime.run(true);
    // _exit skips destructors and the flush of stdio buffers copied from the parent, which would
    // otherwise print the parent's pending output a second time.
    _exit(0);
  }
  // The parent must drop its own copy of the write end: if the child dies before reporting, the
  // read below then ends with 0 bytes and the port becomes 0, instead of blocking for good.
  close(portPipe[1]);
  ServerProcess process{pid, 0};
  if (read(portPipe[0], &process.port, sizeof process.port) != sizeof process.port) process.port = 0;
  close(portPipe[0]);
  return process;
}

// Asks the server to end with SIGTERM and blocks until it is reaped. The guard matters because
// kill with pid -1 would signal every process this user may signal, and resetting pid to -1 makes
// a second call do nothing.
void stopServer(ServerProcess& process) {
  if (process.pid <= 0) return;
  kill(process.pid, SIGTERM);
  int status = 0;
  waitpid(process.pid, &status, 0);
  process.pid = -1;
}

// Reads one number from the process's /proc status. The colon is part of the match, so a longer
// field name with the same beginning is not taken; stol skips the padding and stops before a unit
// such as kB. Returns -1 when the field or the process is not there.
long statusField(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

// Seats every user, lets the traffic settle, then measures latency and memory. Memory is sampled
// three times (idle, seated, under load), so the order of the steps decides what each figure
// means.
void capacityRun(unsigned tables, unsigned seats, unsigned serverThreads, unsigned clientThreads,
                 unsigned intervalMs, unsigned seconds) {
  ServerProcess server = startServer(false, serverThreads);
  if (server.port == 0) {
    std::fprintf(stderr, "error: room server did not start\n");
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const long baseKiB = statusField(server.pid, "VmRSS");
  bench::LoadConfig config;
  config.port = server.port;
  config.tables = tables;
  config.seats = seats;
  config.clientThreads = clientThreads;
  config.mode = bench::LoadMode::GAME;
  config.interval = std::chrono::milliseconds(intervalMs);
  {
    // The driver lives in its own scope so that its connections are gone before stopServer ends
    // the server.
    bench::LoadDriver driver(config);
    const auto connectStart = std::chrono::steady_clock::now();
    // A shortfall does not end the run: it is printed, and the later figures are for the users
    // that did get a seat.
    const bool all = driver.connectAll(std::chrono::seconds(60));
    const double connectSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - connectStart).count();
    const long seatedKiB = statusField(server.pid, "VmRSS");
    std::printf("capacity: %u of %u users seated at %u tables of %u in %.1f s%s (failed %u)\n",
                driver.ready(), driver.users(), tables, seats, connectSeconds, all ? "" : " -- NOT ALL",
                driver.failed());
    driver.startTraffic();
    // Waits two intervals but at most 4 s: an interval of 500 ms waits 1 s, the default 2000 ms
    // waits the full 4 s.
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::min(2u * intervalMs, 4000u)));  // every user has sent
    driver.startMeasuring();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const bench::LoadStats stats = driver.stopMeasuring();
    const long loadedKiB = statusField(server.pid, "VmRSS");
    // Latencies at or over the ceiling share one bucket, so their true size is unknown and only a
    // bound is printed. The text repeats the value of LATENCY_CEILING_MICROS and has to change
    // with it.
    const std::string slowest =
        stats.maxMicros >= bench::LATENCY_CEILING_MICROS ? ">200000" : std::to_string(long(stats.maxMicros));
    // A call counts once per receiver: 20000 users at tables of 4, each calling every 2 s, should
    // give 20000 / 2 * 3 = 30000 deliveries a second.
    std::printf(
        "capacity: one call per user every %u ms to the %u others: %.0f deliveries/s, relay p50 %.0f us, "
        "p99 %.0f us, max %s us over %.1f s\n",
        intervalMs, seats - 1, stats.delivered / stats.seconds, stats.p50Micros, stats.p99Micros,
        slowest.c_str(), stats.seconds);
    // The growth over the idle server, from the larger of the two later samples, is shared among
    // the seated users: 100000 KiB more for 20000 users is 5.00 KiB each. With nobody seated it
    // prints 0 rather than dividing by zero.
    std::printf(
        "capacity: server RSS %ld KiB idle, %ld KiB seated, %ld KiB under load: %.2f KiB per connection; "
        "server threads %ld (%u network)\n",
        baseKiB, seatedKiB, loadedKiB,
        driver.ready() ? double(std::max(seatedKiB, loadedKiB) - baseKiB) / driver.ready() : 0.0,
        statusField(server.pid, "Threads"), serverThreads);
    driver.stop();
  }
  stopServer(server);
}

// What one server delivered at saturation: messages a second, and its CPU per delivered message.
struct Saturation {
  // Both stay 0 when the server did not start, which main turns into a ratio of 0.
  double rate = 0;
  double cpuMicros = 0;
};

// Runs one server, echo or rooms, under the same load so that main can divide the two results.
// Connections come in pairs in both modes: 100 pairs are 200 connections, and a window of 8 keeps
// about 1600 messages in flight.
Saturation saturationRun(bool echo, unsigned serverThreads, unsigned clientThreads, unsigned pairs,
                         unsigned window, unsigned seconds) {
  ServerProcess server = startServer(echo, serverThreads);
  if (server.port == 0) return {};
  bench::LoadConfig config;
  config.port = server.port;
  config.tables = pairs;
  config.seats = 2;
  config.clientThreads = clientThreads;
  config.mode = echo ? bench::LoadMode::ECHO : bench::LoadMode::PING_PONG;
  config.window = window;
  Saturation result;
  {
    bench::LoadDriver driver(config);
    driver.connectAll(std::chrono::seconds(30));
    driver.startTraffic();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // The CPU time is a running total, so it is read on both sides of the measured window;
    // start-up, connecting and the first second of traffic drop out of the difference.
    const double cpuBefore = testing::processCpuSeconds(server.pid);
    driver.startMeasuring();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const bench::LoadStats stats = driver.stopMeasuring();
    const double cpuSeconds = testing::processCpuSeconds(server.pid) - cpuBefore;
    result.rate = stats.delivered / stats.seconds;
    // 2 CPU seconds for 1,000,000 messages are 2 µs each.
    result.cpuMicros = stats.delivered > 0 ? cpuSeconds * 1e6 / static_cast<double>(stats.delivered) : 0.0;
    std::printf(
        "saturation: %-5s %2u server threads, %u connections, window %u: %9.0f messages/s delivered, "
        "p50 %.0f us, p99 %.0f us, server %.2f cores, %.2f us CPU per message\n",
        echo ? "echo" : "rooms", serverThreads, driver.ready(), window, result.rate, stats.p50Micros,
        stats.p99Micros, cpuSeconds / stats.seconds, result.cpuMicros);
    driver.stop();
  }
  stopServer(server);
  return result;
}

// Sorts its own copy, so the caller's order is kept. An even count takes the upper of the two
// middle values: 0.8 and 0.9 give 0.9.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"rooms_load: capacity and saturation throughput of the room service over loopback"};
  unsigned tables = 5000;
  unsigned seats = 4;
  unsigned intervalMs = 2000;
  unsigned seconds = 10;
  unsigned serverThreads = 4;
  unsigned clientThreads = 6;
  std::vector<unsigned> saturationThreads{1, 4, 8};
  unsigned pairs = 100;
  unsigned window = 8;
  unsigned saturationSeconds = 3;
  unsigned rounds = 1;
  app.add_option("--tables", tables, "Tables in the capacity run")->capture_default_str();
  // At least 2, since a user alone at a table would have nobody to call.
  app.add_option("--seats", seats, "Users per table")->capture_default_str()->check(CLI::Range(2u, 16u));
  app.add_option("--interval-ms", intervalMs, "Each user's call interval in the capacity run")
      ->capture_default_str();
  app.add_option("--seconds", seconds, "Measured seconds of the capacity run")
      ->capture_default_str()
      ->check(CLI::Range(1u, 120u));
  app.add_option("--server-threads", serverThreads, "Server threads in the capacity run")
      ->capture_default_str();
  app.add_option("--client-threads", clientThreads, "Load driver threads")->capture_default_str();
  app.add_option("--saturation-threads", saturationThreads, "Server thread counts of the saturation runs")
      ->capture_default_str();
  app.add_option("--pairs", pairs, "Two-user rooms (and twice as many echo connections) at saturation")
      ->capture_default_str();
  app.add_option("--window", window, "Calls in flight per connection at saturation")->capture_default_str();
  app.add_option("--saturation-seconds", saturationSeconds, "Measured seconds of each saturation run")
      ->capture_default_str()
      ->check(CLI::Range(1u, 60u));
  app.add_option("--rounds", rounds, "Echo and rooms runs back to back at each thread count")
      ->capture_default_str()
      ->check(CLI::Range(1u, 20u));
  // Returns from main at once on --help or a bad option, before any server is forked.
  CLI11_PARSE(app, argc, argv);

  // Both processes need a descriptor per connection; the server's child inherits the raised limit.
  const std::uint64_t descriptors = server::raiseDescriptorLimit();
  // Keeps 200 descriptors back for everything that is not a user connection: a limit of 4096 with
  // 4 seats holds 3896 / 4 = 974 tables. A limit of 200 or less gives 0 instead of wrapping
  // around.
  const unsigned fitting = static_cast<unsigned>((descriptors > 200 ? descriptors - 200 : 0) / seats);
  if (tables > fitting) {
    std::printf("note: descriptor limit %llu (hard) holds %u tables of %u per process, not %u\n",
                static_cast<unsigned long long>(descriptors), fitting, seats, tables);
    tables = fitting;
  }
  std::printf("machine: %u hardware threads, loopback only\n", std::thread::hardware_concurrency());

  capacityRun(tables, seats, serverThreads, clientThreads, intervalMs, seconds);
  // On a shared machine the load of others drifts: each round runs the echo and the rooms back to back, and
  // the median of the rounds' ratios is the figure.
  for (unsigned threads : saturationThreads) {
    std::vector<double> rateRatios;
    std::vector<double> cpuRatios;
    for (unsigned round = 0; round < rounds; ++round) {
      const Saturation echo = saturationRun(true, threads, clientThreads, pairs, window, saturationSeconds);
      const Saturation rooms = saturationRun(false, threads, clientThreads, pairs, window, saturationSeconds);
      // A round whose echo delivered nothing is entered as 0 and still takes part in the median.
      rateRatios.push_back(echo.rate > 0 ? rooms.rate / echo.rate : 0.0);
      cpuRatios.push_back(echo.cpuMicros > 0 ? rooms.cpuMicros / echo.cpuMicros : 0.0);
      std::printf(
          "saturation: %2u server threads: rooms deliver %.2f of the echo's rate at %.2f times its CPU per "
          "message\n",
          threads, rateRatios.back(), cpuRatios.back());
    }
    // A single round has already printed its ratios above, so the median line would only repeat
    // them.
    if (rounds > 1)
      std::printf(
          "saturation: %2u server threads, median of %u rounds: %.2f of the echo's rate at %.2f times its "
          "CPU "
          "per message\n",
          threads, rounds, median(rateRatios), median(cpuRatios));
  }
  return 0;
}
