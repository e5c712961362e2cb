// api_load: a load driver for the game server API against real rummy-server nodes on loopback.
// It runs two set-ups one after the other: one node with its SQLite store, and two nodes sharing one
// PostgreSQL server (started for the run, the driver's connections spread over both nodes). Each node is
// seeded, has 4 network threads by default and listens on a free port with a fresh data folder. The driver
// fills the store with logged-in players, then drives each endpoint for a fixed time over kept-alive
// connections and prints requests a second and latency percentiles side by side: /healthz (a fixed answer
// of the same server: the ceiling), getRandomPlayers, getPlayer and setPlayerProfile (durable writes: each
// answer arrives after its commit is on disk), then an advert request and advert events (durable too, kept
// by each node). A last table sets the set-ups' reads and durable writes a second side by side.

#include <utility>  // before Asio: its awaitable uses std::exchange

#include <CLI/CLI.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "api/FormFields.h"
#include "server-api/LoopbackClient.h"
#include "support/PostgresProcess.h"
#include "support/ProcessCpu.h"
#include "support/ServerProcess.h"

// GCC 12 pairs Asio's coroutine frame allocator with the wrong delete and warns falsely (GCC bug 109224).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using Clock = std::chrono::steady_clock;
using rummy::api::FormFields;

struct Player {
  std::string id, token;
};

// The driver's threads call next at the same time for different connections, so it may read shared
// data but must not change it. sequence counts from 0 on each connection.
struct Phase {
  std::string name;
  // Builds the request a connection sends next.
  std::function<http::request<http::string_body>(std::size_t connection, std::uint64_t sequence)> next;
};

// While a phase runs, each connection has a Result of its own, so counting needs no lock. run()
// adds them up once the threads have ended.
struct Result {
  std::uint64_t ok = 0, failed = 0;
  double seconds = 0;
  // One entry for each answer, whatever its status. The 10 s deadline in drive() keeps a value
  // near 10,000,000 at most, far inside 32 bits.
  std::vector<std::uint32_t> latenciesUs;
};

// One connection's life: it sends a request, waits for the whole answer, then sends the next, so
// the number of connections is also the number of requests in flight. A network error is thrown
// out of co_await, ends this connection alone and reaches the completion handler in run().
asio::awaitable<void> drive(const Phase& phase, std::size_t connection, unsigned short port,
                            Clock::time_point end, std::atomic<std::int64_t>& budget, Result& result) {
  auto executor = co_await asio::this_coro::executor;
  beast::tcp_stream stream(executor);
  co_await stream.async_connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port),
                                asio::use_awaitable);
  // Without this, Nagle's algorithm could hold back a small segment until an earlier one is
  // acknowledged, and that wait would show up as server latency.
  stream.socket().set_option(asio::ip::tcp::no_delay(true));
  // Kept outside the loop because a read may take in bytes beyond the current answer, and the next
  // read must find them.
  beast::flat_buffer buffer;
  // fetch_sub gives the value before the subtraction, so a budget of 1 lets exactly one more
  // request through. Connections that come later push it below zero, which is why it is signed.
  // The clock is checked only here, so a request begun just before the end is still finished and
  // counted.
  for (std::uint64_t sequence = 0; Clock::now() < end && budget.fetch_sub(1) > 0; ++sequence) {
    auto request = phase.next(connection, sequence);
    // One deadline covers both the write and the read, and is set again for each request. When it
    // passes, the pending operation fails and the connection ends.
    stream.expires_after(std::chrono::seconds(10));
    // Taken after the request is built, so the driver's own string work is not part of the
    // latency.
    auto started = Clock::now();
    co_await http::async_write(stream, request, asio::use_awaitable);
    http::response<http::string_body> response;
    co_await http::async_read(stream, buffer, response, asio::use_awaitable);
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started).count();
    result.latenciesUs.push_back(static_cast<std::uint32_t>(us));
    ++(response.result() == http::status::ok ? result.ok : result.failed);
  }
}

// Connection c talks to node c % ports.size().
Result run(const Phase& phase, const std::vector<unsigned short>& ports, std::size_t connections,
           unsigned threads, double seconds, std::int64_t maxRequests) {
  // Shared by the whole phase, not given to each connection.
  std::atomic<std::int64_t> budget{maxRequests};
  // Each context is run by a single thread, so the coroutines on it never run at the same time.
  // With 4 threads and 16 connections, thread 1 serves connections 1, 5, 9 and 13.
  std::vector<asio::io_context> contexts(threads);
  // Sized before any coroutine starts, since each one holds a reference to its element and growth
  // would move them.
  std::vector<Result> perConnection(connections);
  auto started = Clock::now();
  auto end = started + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  std::atomic<int> broken{0};
  // This only queues the coroutines; they start when the threads below call run(). phase, budget
  // and perConnection are passed by reference and stay alive because run() joins the threads
  // before it returns.
  for (std::size_t c = 0; c < connections; ++c)
    asio::co_spawn(contexts[c % threads],
                   drive(phase, c, ports[c % ports.size()], end, budget, perConnection[c]),
                   [&broken](std::exception_ptr failure) {
                     // Handlers run on several threads, hence the atomic. A broken connection adds
                     // one failure and keeps the answers it had already counted.
                     if (failure) ++broken;
                   });
  std::vector<std::thread> runners;
  // context.run() returns once its last coroutine has ended, so the joins wait for all
  // connections.
  for (auto& context : contexts) runners.emplace_back([&context] { context.run(); });
  for (auto& runner : runners) runner.join();
  Result total;
  // The time really taken, not the time asked for: it is longer when last answers come late and
  // shorter when the budget runs out, and the rate stays right in both cases.
  total.seconds = std::chrono::duration<double>(Clock::now() - started).count();
  for (auto& part : perConnection) {
    total.ok += part.ok;
    total.failed += part.failed;
    total.latenciesUs.insert(total.latenciesUs.end(), part.latenciesUs.begin(), part.latenciesUs.end());
  }
  total.failed += static_cast<std::uint64_t>(broken.load());
  return total;
}

// Takes the value at the rank rounded down, with p from 0 to 1. For 200 values, 0.99 gives 0.99 *
// 199 = 197.01, so index 197, and 1.0 gives index 199, the maximum. The vector is reordered but
// keeps the same values, so it can be asked again for another p.
double percentileMs(std::vector<std::uint32_t>& values, double p) {
  if (values.empty()) return 0;
  auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index), values.end());
  return values[index] / 1000.0;
}

// Version 11 is HTTP/1.1, where a connection stays open unless one side asks to close it; drive()
// relies on that to send the next request.
http::request<http::string_body> makeGet(const std::string& target, unsigned short port) {
  http::request<http::string_body> request{http::verb::get, target, 11};
  request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  return request;
}

struct Settings {
  std::string server = RUMMY_SERVER_BINARY;
  double seconds = 3;
  std::size_t connections = 16;
  // Used by the phases whose name ends in "(durable)". It is also the least number of players
  // stored, so that each writing connection has a player of its own.
  std::size_t writeConnections = 128;
  unsigned clientThreads = 4;
  unsigned serverThreads = 4;
  int players = 2000;
  std::int64_t maxRequests = 5'000'000;
};

// What the last table compares, in requests a second.
struct Figures {
  // A column stays 0 until its phase has run. writes comes from setPlayerProfile alone, not from
  // the advert events.
  double randomPlayers = 0, getPlayer = 0, writes = 0;
};

// Starts `nodes` rummy-servers with data folders under `folder` (sharing the store `db`, or each its own
// SQLite file when empty), fills the store through them and drives every phase; false when a request
// failed.
bool measure(const std::string& title, const Settings& settings, const std::filesystem::path& folder,
             int nodes, const std::string& db, Figures& figures) {
  std::filesystem::create_directories(folder);
  std::vector<std::unique_ptr<rummy::testing::ServerProcess>> processes;
  std::vector<unsigned short> ports;
  for (int n = 0; n < nodes; ++n) {
    const auto data = folder / ("node" + std::to_string(n));
    std::vector<std::string> environment;
    if (!db.empty()) environment.push_back("RUMMY_DB=" + db);
    processes.push_back(std::make_unique<rummy::testing::ServerProcess>(
        settings.server,
        std::vector<std::string>{"--data", data.string(), "--threads", std::to_string(settings.serverThreads),
                                 "--api-rate-limit", "0", "--api-write-rate-limit", "0",
                                 "--api-user-write-rate-limit", "0", "--max-http-connections-per-address",
                                 "100000"},
        folder / ("node" + std::to_string(n) + ".log"), environment));
    // A node that did not start ends the set-up here, before its port is used; main() prints the
    // reason.
    if (!processes.back()->error().empty()) throw std::runtime_error(processes.back()->error());
    ports.push_back(processes.back()->port());
  }
  // Goes into the Host headers only. The node a connection really talks to is chosen in run().
  const unsigned short port = ports.front();

  // Fill the store: logged-in players with saved profiles, from a few parallel connections.
  std::vector<Player> stored(
      static_cast<std::size_t>(std::max<int>(settings.players, static_cast<int>(settings.writeConnections))));
  {
    // Filler f takes players f, f + 16, f + 32 and so on: filler 3 fills 3, 19, 35. No two threads
    // touch the same element and the vector never grows, so no lock is needed.
    std::vector<std::thread> fillers;
    constexpr std::size_t FILLERS = 16;
    for (std::size_t f = 0; f < FILLERS; ++f)
      fillers.emplace_back([&, f] {
        rummy::api::testing::LoopbackClient client(ports[f % ports.size()]);
        for (std::size_t i = f; i < stored.size(); i += FILLERS) {
          auto login = client.post("/auth/local/login", "first_name=P" + std::to_string(i));
          if (!login) continue;
          auto body = nlohmann::json::parse(login->body, nullptr, false);
          stored[i] = {body.value("id", ""), body.value("access_token", "")};
          client.post("/api/rummy_server.php",
                      "command=setPlayerProfile&name=P" + std::to_string(i) + "&id=" + stored[i].id +
                          "&avatarUrl=&score=5000&access_token=" + FormFields::encode(stored[i].token));
        }
      });
    // From here on stored is only read, which lets the driver threads share it without a lock.
    for (auto& filler : fillers) filler.join();
  }

  std::vector<Phase> phases;
  phases.push_back(
      {"healthz (ceiling)", [&](std::size_t, std::uint64_t) { return makeGet("/healthz", port); }});
  phases.push_back({"getRandomPlayers", [&](std::size_t, std::uint64_t) {
                      return makeGet("/api/rummy_server.php?command=getRandomPlayers&id=1", port);
                    }});
  phases.push_back({"getPlayer", [&](std::size_t connection, std::uint64_t sequence) {
                      // With 2000 players each step moves on by 104729 % 2000 = 729, which shares
                      // no factor with 2000, so a connection visits all the players before
                      // repeating one. Connection 1 starts at 7919 % 2000 = 1919, away from
                      // connection 0.
                      const auto& player = stored[(connection * 7919 + sequence * 104729) % stored.size()];
                      return makeGet("/api/rummy_server.php?command=getPlayer&id=" + player.id, port);
                    }});
  phases.push_back({"setPlayerProfile (durable)", [&](std::size_t connection, std::uint64_t sequence) {
                      // stored has at least as many entries as there are writing connections, so
                      // no two of them save the same player.
                      const auto& player = stored[connection % stored.size()];
                      http::request<http::string_body> request{http::verb::post, "/api/rummy_server.php", 11};
                      request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
                      request.set(http::field::content_type, "application/x-www-form-urlencoded");
                      // The score follows the sequence, so successive saves on a connection
                      // differ. The token is encoded because characters such as & and + have a
                      // meaning of their own in a form body.
                      request.body() = "command=setPlayerProfile&name=P&id=" + player.id +
                                       "&avatarUrl=&score=" + std::to_string(sequence) +
                                       "&access_token=" + FormFields::encode(player.token);
                      // Sets Content-Length from the body, so it must come after the body is
                      // filled. The connection stays open, and the server needs the length to know
                      // where the request ends.
                      request.prepare_payload();
                      return request;
                    }});
  phases.push_back({"ads/banner", [&](std::size_t connection, std::uint64_t) {
                      return makeGet("/ads/banner?id=" + stored[connection % stored.size()].id, port);
                    }});
  phases.push_back({"ads/event (durable)", [&](std::size_t connection, std::uint64_t) {
                      http::request<http::string_body> request{http::verb::post, "/ads/event", 11};
                      request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
                      request.set(http::field::content_type, "application/x-www-form-urlencoded");
                      request.body() = "ad_id=banner-online&kind=banner&event=impression&id=" +
                                       stored[connection % stored.size()].id;
                      request.prepare_payload();
                      return request;
                    }});

  std::printf(
      "\n%s: %d rummy-server node%s with %u threads, %zu stored players, %u driver threads, %.1f s each\n",
      title.c_str(), nodes, nodes == 1 ? "" : "s", settings.serverThreads, stored.size(),
      settings.clientThreads, settings.seconds);
  std::printf("%-28s %12s %10s %9s %9s %9s %8s %11s\n", "endpoint", "requests", "req/s", "p50 ms", "p99 ms",
              "max ms", "errors", "CPU us/req");
  // The nodes' CPU (user and system), not the driver's.
  const auto serverCpuSeconds = [&processes] {
    double seconds = 0;
    for (const auto& process : processes) seconds += rummy::testing::processCpuSeconds(process->pid());
    return seconds;
  };
  bool clean = true;
  for (const auto& phase : phases) {
    // The name decides the number of connections here and the column of the last table below, so
    // renaming a phase means changing these comparisons too.
    bool writes = phase.name.ends_with("(durable)");
    const double cpuBefore = serverCpuSeconds();
    auto result = run(phase, ports, writes ? settings.writeConnections : settings.connections,
                      settings.clientThreads, settings.seconds, settings.maxRequests);
    // If two nodes use 6 s of CPU together for 300,000 good answers, this gives 20 us each. CPU
    // spent on failed requests is spread over the good ones.
    const double cpuMicros =
        result.ok > 0 ? (serverCpuSeconds() - cpuBefore) * 1e6 / static_cast<double>(result.ok) : 0.0;
    double rate = static_cast<double>(result.ok) / result.seconds;
    double p50 = percentileMs(result.latenciesUs, 0.50);
    double p99 = percentileMs(result.latenciesUs, 0.99);
    double max = percentileMs(result.latenciesUs, 1.0);
    std::printf("%-28s %12llu %10.0f %9.2f %9.2f %9.2f %8llu %11.1f\n", phase.name.c_str(),
                static_cast<unsigned long long>(result.ok), rate, p50, p99, max,
                static_cast<unsigned long long>(result.failed), cpuMicros);
    if (phase.name == "getRandomPlayers") figures.randomPlayers = rate;
    if (phase.name == "getPlayer") figures.getPlayer = rate;
    if (phase.name == "setPlayerProfile (durable)") figures.writes = rate;
    // The remaining phases still run; the failure only turns the return value, and so the exit
    // code.
    if (result.failed) clean = false;
  }
  std::fflush(stdout);
  // The nodes stop before the caller shuts down the PostgreSQL server they use or deletes their
  // folders.
  for (auto& process : processes) process->stop();
  return clean;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "api_load: requests a second and latency of rummy-server's game API on loopback, one node with "
      "SQLite and two nodes over one PostgreSQL"};
  Settings settings;
  std::string stores = "both";
  app.add_option("--server", settings.server, "rummy-server binary")->capture_default_str();
  app.add_option("--stores", stores, "Set-ups to run: sqlite (one node), postgres (two nodes) or both")
      ->check(CLI::IsMember({"sqlite", "postgres", "both"}))
      ->capture_default_str();
  app.add_option("--seconds", settings.seconds, "Duration of each endpoint's run")
      ->check(CLI::Range(0.2, 60.0))
      ->capture_default_str();
  app.add_option("--connections", settings.connections, "Kept-alive connections for the reads")
      ->check(CLI::Range(1, 1024))
      ->capture_default_str();
  app.add_option("--write-connections", settings.writeConnections,
                 "Connections (one player each) for the writes")
      ->check(CLI::Range(1, 1024))
      ->capture_default_str();
  app.add_option("--client-threads", settings.clientThreads, "Threads of this driver")
      ->check(CLI::Range(1, 64))
      ->capture_default_str();
  app.add_option("--server-threads", settings.serverThreads, "rummy-server --threads of each node")
      ->check(CLI::Range(1, 64))
      ->capture_default_str();
  // Raised to the number of write connections when lower: 10 players with 128 write connections
  // stores 128.
  app.add_option("--players", settings.players, "Players stored before the run")
      ->check(CLI::Range(1, 100000))
      ->capture_default_str();
  // The bounds are 64-bit to match maxRequests, and because 1 << 40 does not fit in an int.
  app.add_option("--max-requests", settings.maxRequests, "Requests per endpoint at most")
      ->check(CLI::Range(std::int64_t{1}, std::int64_t{1} << 40))
      ->capture_default_str();
  // Returns from main() on --help or a bad option, before a temp folder exists that would need
  // deleting.
  CLI11_PARSE(app, argc, argv);

  // mkdtemp writes the chosen name over the X's in place, so it needs a string it can change.
  std::string pattern = (std::filesystem::temp_directory_path() / "rummy-api-load-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    std::fprintf(stderr, "error: no temp folder\n");
    return 1;
  }
  std::filesystem::path folder = pattern;
  int exitCode = 0;
  std::vector<std::pair<std::string, Figures>> compared;
  try {
    if (stores != "postgres") {
      Figures figures;
      if (!measure("SQLite", settings, folder / "sqlite", 1, {}, figures)) exitCode = 1;
      compared.emplace_back("SQLite, 1 node", figures);
    }
    if (stores != "sqlite") {
      // A machine without PostgreSQL skips this set-up and keeps the exit code as it was.
      if (auto why = rummy::testing::PostgresProcess::unavailable(); !why.empty()) {
        std::printf("\nPostgreSQL: not run: %s\n", why.c_str());
      } else {
        // Lives until the end of this block, so it outlasts the nodes that measure() starts and
        // stops.
        rummy::testing::PostgresProcess postgres;
        if (!postgres.error().empty()) throw std::runtime_error(postgres.error());
        const std::string url = postgres.createDatabase("rummy");
        if (url.empty()) throw std::runtime_error(postgres.error());
        Figures figures;
        if (!measure("PostgreSQL", settings, folder / "postgres", 2, url, figures)) exitCode = 1;
        compared.emplace_back("PostgreSQL, 2 nodes", figures);
      }
    }
  } catch (const std::exception& error) {
    // Set-ups that finished before the error stay in compared and are still printed below.
    std::fprintf(stderr, "error: %s\n", error.what());
    exitCode = 1;
  }
  if (!compared.empty()) {
    std::printf("\n%-22s %18s %14s %22s\n", "store", "getRandomPlayers/s", "getPlayer/s", "durable writes/s");
    for (const auto& [name, figures] : compared)
      std::printf("%-22s %18.0f %14.0f %22.0f\n", name.c_str(), figures.randomPlayers, figures.getPlayer,
                  figures.writes);
  }
  // With an error code remove_all reports a failed deletion instead of throwing, so leftovers do
  // not change the result of the run.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return exitCode;
}
