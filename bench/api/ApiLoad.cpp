// api_load: a load driver for the game server API against a real rummy-server on loopback.
// It starts the server (seeded, 4 network threads by default) on a free port with a fresh data folder,
// fills the store with logged-in players, then drives each endpoint for a fixed time over kept-alive
// connections and prints requests a second and latency percentiles side by side: /healthz (a fixed
// answer of the same server: the ceiling), getRandomPlayers, getPlayer and setPlayerProfile (durable
// writes: each answer arrives after its commit is on disk), then an advert request and advert events
// (durable too).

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
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "api/FormFields.h"
#include "server-api/LoopbackClient.h"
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

struct Phase {
  std::string name;
  // Builds the request a connection sends next.
  std::function<http::request<http::string_body>(std::size_t connection, std::uint64_t sequence)> next;
};

struct Result {
  std::uint64_t ok = 0, failed = 0;
  double seconds = 0;
  std::vector<std::uint32_t> latenciesUs;
};

asio::awaitable<void> drive(const Phase& phase, std::size_t connection, unsigned short port,
                            Clock::time_point end, std::atomic<std::int64_t>& budget, Result& result) {
  auto executor = co_await asio::this_coro::executor;
  beast::tcp_stream stream(executor);
  co_await stream.async_connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port),
                                asio::use_awaitable);
  stream.socket().set_option(asio::ip::tcp::no_delay(true));
  beast::flat_buffer buffer;
  for (std::uint64_t sequence = 0; Clock::now() < end && budget.fetch_sub(1) > 0; ++sequence) {
    auto request = phase.next(connection, sequence);
    stream.expires_after(std::chrono::seconds(10));
    auto started = Clock::now();
    co_await http::async_write(stream, request, asio::use_awaitable);
    http::response<http::string_body> response;
    co_await http::async_read(stream, buffer, response, asio::use_awaitable);
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started).count();
    result.latenciesUs.push_back(static_cast<std::uint32_t>(us));
    ++(response.result() == http::status::ok ? result.ok : result.failed);
  }
}

Result run(const Phase& phase, unsigned short port, std::size_t connections, unsigned threads, double seconds,
           std::int64_t maxRequests) {
  std::atomic<std::int64_t> budget{maxRequests};
  std::vector<asio::io_context> contexts(threads);
  std::vector<Result> perConnection(connections);
  auto started = Clock::now();
  auto end = started + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  std::atomic<int> broken{0};
  for (std::size_t c = 0; c < connections; ++c)
    asio::co_spawn(contexts[c % threads], drive(phase, c, port, end, budget, perConnection[c]),
                   [&broken](std::exception_ptr failure) {
                     if (failure) ++broken;
                   });
  std::vector<std::thread> runners;
  for (auto& context : contexts) runners.emplace_back([&context] { context.run(); });
  for (auto& runner : runners) runner.join();
  Result total;
  total.seconds = std::chrono::duration<double>(Clock::now() - started).count();
  for (auto& part : perConnection) {
    total.ok += part.ok;
    total.failed += part.failed;
    total.latenciesUs.insert(total.latenciesUs.end(), part.latenciesUs.begin(), part.latenciesUs.end());
  }
  total.failed += static_cast<std::uint64_t>(broken.load());
  return total;
}

double percentileMs(std::vector<std::uint32_t>& values, double p) {
  if (values.empty()) return 0;
  auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index), values.end());
  return values[index] / 1000.0;
}

http::request<http::string_body> makeGet(const std::string& target, unsigned short port) {
  http::request<http::string_body> request{http::verb::get, target, 11};
  request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  return request;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"api_load: requests a second and latency of rummy-server's game API on loopback"};
  std::string server = RUMMY_SERVER_BINARY;
  double seconds = 3;
  std::size_t connections = 16;
  std::size_t writeConnections = 128;
  unsigned clientThreads = 4;
  unsigned serverThreads = 4;
  int players = 2000;
  std::int64_t maxRequests = 5'000'000;
  app.add_option("--server", server, "rummy-server binary")->capture_default_str();
  app.add_option("--seconds", seconds, "Duration of each endpoint's run")
      ->check(CLI::Range(0.2, 60.0))
      ->capture_default_str();
  app.add_option("--connections", connections, "Kept-alive connections for the reads")
      ->check(CLI::Range(1, 1024))
      ->capture_default_str();
  app.add_option("--write-connections", writeConnections, "Connections (one player each) for the writes")
      ->check(CLI::Range(1, 1024))
      ->capture_default_str();
  app.add_option("--client-threads", clientThreads, "Threads of this driver")
      ->check(CLI::Range(1, 64))
      ->capture_default_str();
  app.add_option("--server-threads", serverThreads, "rummy-server --threads")
      ->check(CLI::Range(1, 64))
      ->capture_default_str();
  app.add_option("--players", players, "Players stored before the run")
      ->check(CLI::Range(1, 100000))
      ->capture_default_str();
  app.add_option("--max-requests", maxRequests, "Requests per endpoint at most")
      ->check(CLI::Range(std::int64_t{1}, std::int64_t{1} << 40))
      ->capture_default_str();
  CLI11_PARSE(app, argc, argv);

  std::string pattern = (std::filesystem::temp_directory_path() / "rummy-api-load-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    std::fprintf(stderr, "error: no temp folder\n");
    return 1;
  }
  std::filesystem::path folder = pattern;
  int exitCode = 0;
  try {
    rummy::testing::ServerProcess process(
        server,
        {"--data", (folder / "data").string(), "--threads", std::to_string(serverThreads), "--api-rate-limit",
         "0", "--api-write-rate-limit", "0", "--api-user-write-rate-limit", "0",
         "--max-http-connections-per-address", "100000"},
        folder / "server.log");
    if (!process.error().empty()) throw std::runtime_error(process.error());
    unsigned short port = process.port();

    // Fill the store: logged-in players with saved profiles, from a few parallel connections.
    std::vector<Player> stored(
        static_cast<std::size_t>(std::max<int>(players, static_cast<int>(writeConnections))));
    {
      std::vector<std::thread> fillers;
      constexpr std::size_t FILLERS = 16;
      for (std::size_t f = 0; f < FILLERS; ++f)
        fillers.emplace_back([&, f] {
          rummy::api::testing::LoopbackClient client(port);
          for (std::size_t i = f; i < stored.size(); i += FILLERS) {
            auto login = client.post("/auth/local/login", "first_name=P" + std::to_string(i));
            if (!login) continue;
            auto body = nlohmann::json::parse(login->body(), nullptr, false);
            stored[i] = {body.value("id", ""), body.value("access_token", "")};
            client.post("/api/rummy_server.php",
                        "command=setPlayerProfile&name=P" + std::to_string(i) + "&id=" + stored[i].id +
                            "&avatarUrl=&score=5000&access_token=" + FormFields::encode(stored[i].token));
          }
        });
      for (auto& filler : fillers) filler.join();
    }

    std::vector<Phase> phases;
    phases.push_back(
        {"healthz (ceiling)", [&](std::size_t, std::uint64_t) { return makeGet("/healthz", port); }});
    phases.push_back({"getRandomPlayers", [&](std::size_t, std::uint64_t) {
                        return makeGet("/api/rummy_server.php?command=getRandomPlayers&id=1", port);
                      }});
    phases.push_back({"getPlayer", [&](std::size_t connection, std::uint64_t sequence) {
                        const auto& player = stored[(connection * 7919 + sequence * 104729) % stored.size()];
                        return makeGet("/api/rummy_server.php?command=getPlayer&id=" + player.id, port);
                      }});
    phases.push_back(
        {"setPlayerProfile (durable)", [&](std::size_t connection, std::uint64_t sequence) {
           const auto& player = stored[connection % stored.size()];
           http::request<http::string_body> request{http::verb::post, "/api/rummy_server.php", 11};
           request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
           request.set(http::field::content_type, "application/x-www-form-urlencoded");
           request.body() = "command=setPlayerProfile&name=P&id=" + player.id +
                            "&avatarUrl=&score=" + std::to_string(sequence) +
                            "&access_token=" + FormFields::encode(player.token);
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
        "rummy-server with %u threads on 127.0.0.1:%u, %zu stored players, %u driver threads, %.1f s each\n",
        serverThreads, port, stored.size(), clientThreads, seconds);
    std::printf("%-28s %12s %10s %9s %9s %9s %8s\n", "endpoint", "requests", "req/s", "p50 ms", "p99 ms",
                "max ms", "errors");
    for (const auto& phase : phases) {
      bool writes = phase.name.ends_with("(durable)");
      auto result =
          run(phase, port, writes ? writeConnections : connections, clientThreads, seconds, maxRequests);
      double rate = static_cast<double>(result.ok) / result.seconds;
      double p50 = percentileMs(result.latenciesUs, 0.50);
      double p99 = percentileMs(result.latenciesUs, 0.99);
      double max = percentileMs(result.latenciesUs, 1.0);
      std::printf("%-28s %12llu %10.0f %9.2f %9.2f %9.2f %8llu\n", phase.name.c_str(),
                  static_cast<unsigned long long>(result.ok), rate, p50, p99, max,
                  static_cast<unsigned long long>(result.failed));
      if (result.failed) exitCode = 1;
    }
    std::fflush(stdout);
    process.stop();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "error: %s\n", error.what());
    exitCode = 1;
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return exitCode;
}
