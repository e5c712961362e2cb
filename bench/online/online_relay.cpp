// online_relay: how fast a move reaches the other peers of an online table. A real rummy-server on a
// free loopback port and 2 to 4 peers in this process (each an engine with its session and a table that
// plays its seat at once), at tables of 2, 3 and 4 users; every discard is timed from the moment its peer
// sends it to the moment the last other peer has applied it. Prints discards, p50 and p99 in
// milliseconds, per table size. Not a ctest test.

#include <unistd.h>
#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include "UnlimitedServer.h"
#include "online/OnlineTableRecorder.h"
#include "platform/core/Engine.h"

namespace {

using Clock = std::chrono::steady_clock;
using rummy::online::OnlineSession;
using rummy::online::testing::OnlineTableRecorder;

struct Peer {
  explicit Peer(int seats) {
    session = &engine.createObject("GameManager").addComponent<OnlineSession>();
    session->mTable = &table;
    table.session = session;
    table.total = seats;
  }
  rummy::platform::Engine engine;
  OnlineTableRecorder table;
  OnlineSession* session = nullptr;
};

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

void measure(int users, int turns) {
  std::vector<std::unique_ptr<Peer>> peers;
  std::map<int, std::pair<Clock::time_point, int>> pending;  // seat -> sent at, peers still to apply
  std::vector<double> latencies;
  for (int k = 0; k < users; ++k) peers.push_back(std::make_unique<Peer>(users));
  for (auto& peer : peers) {
    peer->table.onDiscard = [&, users](bool sent, int seat) {
      if (sent) {
        pending[seat] = {Clock::now(), users - 1};
      } else if (auto it = pending.find(seat); it != pending.end() && --it->second.second == 0) {
        latencies.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - it->second.first).count());
        pending.erase(it);
      }
    };
  }
  const auto pump = [&](const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!done() && Clock::now() < deadline)
      for (auto& peer : peers) {
        peer->engine.step(0.0);
        peer->engine.io().run_for(std::chrono::microseconds(200));
        peer->table.playOwnTurn();
      }
    return done();
  };
  for (auto& peer : peers) {
    peer->session->initPhoton();
    pump([&] { return peer->session->client().inRoom(); }, std::chrono::seconds(5));
  }
  const bool dealt = pump(
      [&] {
        return std::all_of(peers.begin(), peers.end(), [](auto& p) { return p->table.round.has_value(); });
      },
      std::chrono::seconds(10));
  const bool played =
      dealt && pump([&] { return static_cast<int>(latencies.size()) >= turns; }, std::chrono::seconds(60));
  std::printf("users: %d  discards: %zu  p50: %.3f ms  p99: %.3f ms  %s\n", users, latencies.size(),
              percentile(latencies, 0.5), percentile(latencies, 0.99), played ? "" : "(stalled)");
  for (auto& peer : peers) peer->session->disconnect();
  pump([] { return false; }, std::chrono::seconds(0));
}

}  // namespace

int main() {
  const auto folder = std::filesystem::temp_directory_path() / ("online-relay-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  {
    const auto server = rummy::bench::startUnlimitedServer(folder);
    if (!server->error().empty()) {
      std::fprintf(stderr, "error: %s\n", server->error().c_str());
      return 1;
    }
    OnlineSession::mRoomsUrl = server->url("/rooms", "ws");
    for (int users : {2, 3, 4}) measure(users, 300);
  }
  std::filesystem::remove_all(folder);
  return 0;
}
