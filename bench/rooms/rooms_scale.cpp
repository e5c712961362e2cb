// rooms_scale: one node and three nodes side by side over one Redis (the lobby they share), each a real
// rummy-server on a free loopback port. The load driver runs in several processes, each under the
// descriptor limit of one process, and seats users at game tables on every node (joins through Redis);
// it prints users seated, joins per second and the relay latency for each, then the latency of a join
// through Redis alone and of a redirected join (REDIRECT, then CLAIM_SEAT on the room's node).

#include "DescriptorLimit.h"
#include "LoadDriver.h"
#include "room-protocol/RoomFrameCodec.h"
#include "support/RedisProcess.h"
#include "support/ServerProcess.h"

#include <CLI/CLI.hpp>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace rummy;
using Clock = std::chrono::steady_clock;
namespace beast = boost::beast;

struct DriverResult {
  unsigned users = 0;
  unsigned seated = 0;
  double connectSeconds = 0;
  double deliveriesPerSecond = 0;
  double p50Micros = 0;
  double p99Micros = 0;
};

// A load driver in a child process: `tables` tables on the node at `port`, its result through a pipe.
pid_t startDriver(const bench::LoadConfig& config, unsigned seconds, int& resultPipe) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    DriverResult result;
    {
      bench::LoadDriver driver(config);
      const auto start = Clock::now();
      driver.connectAll(std::chrono::seconds(120));
      result.connectSeconds = std::chrono::duration<double>(Clock::now() - start).count();
      result.users = driver.users();
      result.seated = driver.ready();
      driver.startTraffic();
      std::this_thread::sleep_for(config.interval * 2);
      driver.startMeasuring();
      std::this_thread::sleep_for(std::chrono::seconds(seconds));
      const bench::LoadStats stats = driver.stopMeasuring();
      result.deliveriesPerSecond = stats.delivered / stats.seconds;
      result.p50Micros = stats.p50Micros;
      result.p99Micros = stats.p99Micros;
      driver.stop();
    }
    if (write(fds[1], &result, sizeof result) != sizeof result) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  resultPipe = fds[0];
  return pid;
}

std::vector<std::string> nodeArguments(const std::string& redisUrl, const std::filesystem::path& data,
                                       unsigned threads) {
  return {"--redis",
          redisUrl,
          "--data",
          data.string(),
          "--threads",
          std::to_string(threads),
          "--max-connections-per-address",
          "10000000",
          "--max-connections",
          "10000000",
          "--max-http-connections",
          "1000000",
          "--max-http-connections-per-address",
          "1000000",
          "--max-rooms",
          "10000000",
          "--rate-limit",
          "0",
          "--sender-bytes-per-second",
          "0",
          "--room-bytes-per-second",
          "0"};
}

void loadRun(unsigned nodes, const std::string& redisUrl, const std::filesystem::path& folder,
             unsigned tables, unsigned seats, unsigned driversPerNode, unsigned serverThreads,
             unsigned clientThreads, unsigned intervalMs, unsigned seconds) {
  std::vector<std::unique_ptr<testing::ServerProcess>> servers;
  for (unsigned n = 0; n < nodes; ++n) {
    const auto name = "run" + std::to_string(nodes) + "-node" + std::to_string(n);
    servers.push_back(std::make_unique<testing::ServerProcess>(
        RUMMY_SERVER_PATH, nodeArguments(redisUrl, folder / name, serverThreads), folder / (name + ".log")));
    if (!servers.back()->error().empty()) {
      std::fprintf(stderr, "error: %s\n", servers.back()->error().c_str());
      return;
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::vector<pid_t> drivers;
  std::vector<int> pipes;
  const unsigned driverCount = nodes * driversPerNode;
  for (unsigned d = 0; d < driverCount; ++d) {
    bench::LoadConfig config;
    config.port = servers[d % nodes]->port();
    config.tables = tables / driverCount;
    config.seats = seats;
    config.clientThreads = clientThreads;
    config.mode = bench::LoadMode::GAME;
    config.interval = std::chrono::milliseconds(intervalMs);
    config.tablePrefix = "n" + std::to_string(nodes) + "d" + std::to_string(d) + "t";
    int pipe = -1;
    drivers.push_back(startDriver(config, seconds, pipe));
    pipes.push_back(pipe);
  }
  std::vector<DriverResult> results;
  for (std::size_t d = 0; d < drivers.size(); ++d) {
    DriverResult result;
    if (read(pipes[d], &result, sizeof result) == sizeof result) results.push_back(result);
    close(pipes[d]);
    int status = 0;
    waitpid(drivers[d], &status, 0);
  }
  unsigned users = 0, seated = 0;
  double slowestConnect = 0, deliveries = 0, p50 = 0, p99 = 0;
  for (const auto& r : results) {
    users += r.users;
    seated += r.seated;
    slowestConnect = std::max(slowestConnect, r.connectSeconds);
    deliveries += r.deliveriesPerSecond;
    p50 = std::max(p50, r.p50Micros);
    p99 = std::max(p99, r.p99Micros);
  }
  std::printf(
      "%u node%s: %u of %u users seated at tables of %u by %zu driver processes in %.1f s: %.0f joins/s; "
      "%.0f deliveries/s, relay p50 %.0f us, p99 %.0f us (the slowest driver's)\n",
      nodes, nodes == 1 ? " " : "s", seated, users, seats, results.size(), slowestConnect,
      slowestConnect > 0 ? seated / slowestConnect : 0.0, deliveries, p50, p99);
}

// One blocking room protocol client, for the join latency runs.
class Client {
 public:
  explicit Client(unsigned short port) : mSocket(mContext) {
    beast::get_lowest_layer(mSocket).connect({boost::asio::ip::make_address("127.0.0.1"), port});
    mSocket.handshake("127.0.0.1", "/rooms");
    mSocket.binary(true);
    send(roomprotocol::HelloFrame{roomprotocol::PROTOCOL_VERSION, "bench", "b"});
    read();
  }
  void send(const roomprotocol::ClientFrame& frame) {
    auto bytes = roomprotocol::encodeFrame(frame);
    mSocket.write(boost::asio::buffer(*bytes));
  }
  roomprotocol::ServerFrame read() {
    beast::flat_buffer buffer;
    mSocket.read(buffer);
    std::string error;
    auto data = buffer.cdata();
    return *roomprotocol::decodeServerFrame(
        std::span(static_cast<const std::uint8_t*>(data.data()), data.size()), error);
  }
  ~Client() {
    beast::error_code ignored;
    mSocket.close(beast::websocket::close_code::normal, ignored);
  }

 private:
  boost::asio::io_context mContext;
  beast::websocket::stream<boost::asio::ip::tcp::socket> mSocket;
};

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(p * values.size()))];
}

void joinLatencyRun(const std::string& redisUrl, const std::filesystem::path& folder, unsigned joins) {
  std::vector<std::unique_ptr<testing::ServerProcess>> servers;
  for (int n = 0; n < 2; ++n) {
    const auto name = "joins-node" + std::to_string(n);
    servers.push_back(std::make_unique<testing::ServerProcess>(
        RUMMY_SERVER_PATH, nodeArguments(redisUrl, folder / name, 2), folder / (name + ".log")));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  using namespace roomprotocol;
  std::vector<double> local, redirected;
  Client host(servers[0]->port());
  for (unsigned i = 0; i < joins; ++i) {
    const std::string name = "lat" + std::to_string(i);
    // Through Redis onto this node: the create and the join both run the admission script.
    auto start = Clock::now();
    host.send(JoinOrCreateRoomFrame{name, {4, room_flag::OPEN | room_flag::VISIBLE, {}, {}}});
    host.read();
    local.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    // From the other node: REDIRECT, then the seat claimed on the room's node (a new connection there).
    Client guest(servers[1]->port());
    start = Clock::now();
    guest.send(JoinRoomFrame{name});
    auto answer = guest.read();
    const auto* redirect = std::get_if<RedirectFrame>(&answer);
    if (redirect == nullptr) continue;
    const auto answered = Clock::now();
    Client claimer(servers[0]->port());
    const auto claimStart = Clock::now();
    claimer.send(ClaimSeatFrame{redirect->ticket});
    claimer.read();
    redirected.push_back(std::chrono::duration<double, std::micro>(answered - start).count() +
                         std::chrono::duration<double, std::micro>(Clock::now() - claimStart).count());
    host.read();  // USER_JOINED
    host.send(LeaveRoomFrame{});
    while (!std::holds_alternative<LeftFrame>(host.read())) {
    }
  }
  std::printf("join through Redis (%zu joins): p50 %.0f us, p99 %.0f us\n", local.size(),
              percentile(local, 0.5), percentile(local, 0.99));
  std::printf(
      "redirected join, REDIRECT + CLAIM_SEAT without the reconnect (%zu): p50 %.0f us, p99 %.0f us\n",
      redirected.size(), percentile(redirected, 0.5), percentile(redirected, 0.99));
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"rooms_scale: one node and three nodes over one Redis, side by side"};
  unsigned tables = 2000;
  unsigned seats = 4;
  unsigned driversPerNode = 1;
  unsigned serverThreads = 2;
  unsigned clientThreads = 2;
  unsigned intervalMs = 2000;
  unsigned seconds = 5;
  unsigned joins = 1000;
  app.add_option("--tables", tables, "Tables per run, spread over the nodes")->capture_default_str();
  app.add_option("--seats", seats, "Users per table")->capture_default_str()->check(CLI::Range(2u, 16u));
  app.add_option("--drivers-per-node", driversPerNode,
                 "Load driver processes per node (one process holds at most ~20,000 connections)")
      ->capture_default_str();
  app.add_option("--server-threads", serverThreads, "Threads of each node")->capture_default_str();
  app.add_option("--client-threads", clientThreads, "Threads of each driver process")->capture_default_str();
  app.add_option("--interval-ms", intervalMs, "Each user's call interval")->capture_default_str();
  app.add_option("--seconds", seconds, "Measured seconds of each run")->capture_default_str();
  app.add_option("--joins", joins, "Joins of the latency run")->capture_default_str();
  CLI11_PARSE(app, argc, argv);
  server::raiseDescriptorLimit();
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  testing::RedisProcess redis;
  if (!redis.error().empty()) {
    std::fprintf(stderr, "error: %s\n", redis.error().c_str());
    return 1;
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "rooms-scale-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const std::filesystem::path folder = pattern;
  std::printf("machine: %u hardware threads, loopback only, one Redis\n",
              std::thread::hardware_concurrency());
  for (unsigned nodes : {1u, 3u})
    loadRun(nodes, redis.url(), folder, tables, seats, driversPerNode, serverThreads, clientThreads,
            intervalMs, seconds);
  joinLatencyRun(redis.url(), folder, joins);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
