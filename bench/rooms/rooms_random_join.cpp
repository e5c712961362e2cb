// rooms_random_join: the cost of one random join in a node's room directory as the game asks it (its seat
// count as maxUsers and as the RUMMY lobby property), with 10 and with 100,000 joinable rooms that do not
// match held beside the one that does. The index should make both cost the same. Not a ctest test.

#include "InMemoryRoomDirectory.h"
#include "RoomLimits.h"
#include "RoomMetrics.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace rummy;

rooms::RoomSettings table(std::string name, unsigned seats, const std::string& rummy) {
  rooms::RoomSettings settings;
  settings.name = std::move(name);
  settings.maxUsers = seats;
  settings.properties = {{"RUMMY", rummy}};
  settings.lobbyKeys = {"RUMMY"};
  return settings;
}

void randomJoinAmongNonMatchingRooms(benchmark::State& state) {
  const auto others = static_cast<std::size_t>(state.range(0));
  rooms::RoomLimits limits;
  limits.maxRooms = others + 1;
  rooms::RoomMetrics metrics;
  rooms::InMemoryRoomDirectory directory(limits, metrics);
  // Older than the match, so an oldest-first walk would meet each of them first: the same seat count with
  // another RUMMY value, and the same RUMMY value with another seat count.
  std::vector<std::shared_ptr<rooms::Room>> held;
  for (std::size_t i = 0; i < others; ++i) {
    const bool sameSeats = i % 2 == 0;
    held.push_back(
        directory.create("v4.0", table("other" + std::to_string(i), sameSeats ? 4 : 2, sameSeats ? "2" : "4"))
            .room);
  }
  auto match = directory.create("v4.0", table("match", 4, "4")).room;
  const rooms::Properties filter{{"RUMMY", "4"}};
  for (auto _ : state) {
    auto admission = directory.joinRandom("v4.0", 4, filter);
    if (admission.room != match) state.SkipWithError("the random join missed the matching room");
    directory.release(*admission.room);
  }
}
BENCHMARK(randomJoinAmongNonMatchingRooms)->Arg(10)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
