#pragma once
// Whole rounds of the round model played by bots sending commands, with no presentation: the computer
// seats as the table plays them (`ComputerSeat`, think times from the seeded generator) and a bot on the
// local seat that takes, reorders, shows, groups and declares. With mischief on, the bot also sends
// commands the round must refuse, lets turns time out, and seats are dropped or handed to the computer.
// Tests and the model's benchmark share it.

#include <cstdint>
#include <functional>
#include <vector>

#include "round/Round.h"
#include "round/RoundLog.h"

namespace rummy::round {

struct RoundPlayOptions {
  std::uint64_t seed = 1;
  int seats = 4;
  int localSeat = 1;  // the bot's seat; 0 makes every seat a computer seat
  bool mischief = false;
  RoundLog* log = nullptr;
  // Called after every command with the round as it was before and as it is after.
  std::function<void(const Round& before, const Round& after, const Command&, const Outcome&)> onCommand;
};

struct RoundPlayResult {
  int commands = 0;
  int refused = 0;
  bool settled = false;
  int winner = 0;
  int wrongShowSeat = 0;
  int refills = 0;
  double endTime = 0;  // virtual seconds from the deal to the settlement
};

class RoundPlay {
 public:
  // The two packs shuffled by a generator seeded with `seed`, as the table shuffles them.
  static std::vector<Card> shuffledDeck(std::uint64_t seed);
  static RoundPlayResult play(const RoundPlayOptions& options);
};

}  // namespace rummy::round
